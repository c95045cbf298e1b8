// A report's words on their way to the show: UTF-8 in, code page 437 out (the font's
// characters), measured with the show's own font and wrapped to the boxes of the show screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The boxes of the show screen, in pixels.
inline constexpr int HEADING_BOX_WIDTH = 210;  // x 10..220
inline constexpr int CAPTION_BOX_WIDTH = 620;  // x 10..630
inline constexpr int CAPTION_MAX_LINES = 4;
inline constexpr int SCREEN_WIDTH = 640;

// Decodes UTF-8; false with a reason (the byte offset of the fault) on a malformed text.
bool DecodeUtf8(std::string_view utf8, std::u32string& out, std::string& error);

// The code page 437 code of a character, or -1 when the code page has none. Line feed is
// kept as 0x0A; the other control codes have none (their glyphs would be read as controls).
int Cp437Code(char32_t c);
// The character a code page 437 code shows (0x0A: line feed); 0 for the control codes.
char32_t Cp437Character(uint8_t code);

// How a character is named in a message: 'x' (U+0078).
std::string DescribeCharacter(char32_t c);

// The pen advance of each code, as the show measures font.tga: the rightmost column of a
// glyph's band that holds any alpha, plus one; the space has no glyph and a fixed advance.
// A code of advance 0 is one the font cannot draw.
struct fontmetrics_t {
    std::array<int, 256> advance{};

    bool Draws(uint8_t code) const { return code == ' ' || advance[code] > 0; }
    // The width of one line (no line feeds in it).
    int Width(std::string_view line) const;
};

// The glyph band (1 to 101) the show draws for a code, 0 for none.
int GlyphOfCode(uint8_t code);

// Measures a font sheet in the show's format (uncompressed 32-bit TGA, glyphs in bands of
// 20 rows). False with a reason when it is not one.
bool MeasureFontTGA(const std::vector<uint8_t>& tga, fontmetrics_t& out, std::string& error);

// UTF-8 to code page 437, every character one the font draws (line feeds allowed when
// lines is true). False with a reason naming the first character that cannot be shown.
bool ToShowText(std::string_view utf8, const fontmetrics_t& font, bool lines, std::string& out,
                std::string& error);

// Breaks the lines of text that are wider than width at the last space that still fits,
// and leaves everything else exactly as it is (explicit line feeds, a final line feed,
// spaces). False with a reason when a single word is wider than the box.
bool WrapText(const std::string& text, const fontmetrics_t& font, int width, std::string& out,
              std::string& error);

// Lines as the show lays them out: a final line feed adds none; "" has none.
int CountLines(std::string_view text);
// The width of the widest line.
int WidestLine(std::string_view text, const fontmetrics_t& font);
