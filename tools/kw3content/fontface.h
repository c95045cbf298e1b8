// One FreeType face at one pixel size: glyph bitmaps and whole lines as coverage masks.
#pragma once

#include <cstdint>
#include <string>

#include "mask.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

struct glyph_t {
    mask_c mask;
    int left = 0;     // columns from the pen position to the bitmap's first column
    int top = 0;      // rows from the bitmap's first row up to the baseline
    int advance = 0;  // pen advance in whole pixels
};

class fontface_c {
  public:
    // Throws std::runtime_error when the font file cannot be opened.
    explicit fontface_c(const std::string& path);
    ~fontface_c();
    fontface_c(const fontface_c&) = delete;
    fontface_c& operator=(const fontface_c&) = delete;

    void SetSize(int px);
    int Ascender() const;
    int Descender() const;  // negative: below the baseline
    glyph_t Glyph(char32_t code);
    // A line laid out with the font's advances and kerning, Ascender() rows above the
    // baseline and -Descender() below it.
    mask_c Text(const std::u32string& text);
    int TextWidth(const std::u32string& text);

  private:
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
};

// The DejaVu Sans files the generator is built against: the build finds them through
// fontconfig, or takes them from the cache variables KW3_FONT_REGULAR and KW3_FONT_BOLD.
#ifndef KW3_FONT_REGULAR_FILE
#define KW3_FONT_REGULAR_FILE "DejaVuSans.ttf"
#endif
#ifndef KW3_FONT_BOLD_FILE
#define KW3_FONT_BOLD_FILE "DejaVuSans-Bold.ttf"
#endif
constexpr const char* KW3_FONT_REGULAR = KW3_FONT_REGULAR_FILE;
constexpr const char* KW3_FONT_BOLD = KW3_FONT_BOLD_FILE;
