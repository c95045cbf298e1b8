/*
 * Converts a report's UTF-8 texts to code page 437 and measures and wraps them in pixels of the
 * show's font. MeasureFontTGA takes the advances from the font sheet; ToShowText needs them to
 * refuse what the font cannot draw, and the wrapping and measuring functions need them for widths.
 * After conversion one byte is one character, so those functions walk plain bytes. The steps that
 * can fail return false with a reason in error.
 */
#include "reportbuild/text.h"

#include <algorithm>
#include <cstdio>

#include "kw3content/textcodes.h"

namespace {

// Code 0x7F of code page 437, the house; the codes above it are the generator's table.
constexpr char32_t HOUSE = 0x2302;

// The show's pen advance for the space, which has no glyph in the sheet.
constexpr int SPACE_ADVANCE = 6;
// Glyphs stand below one another in bands of this many rows: glyph 1 has rows 0 to 19, glyph 101
// rows 2000 to 2019, so the sheet must be at least 2020 rows high.
constexpr int GLYPH_BAND = 20;
constexpr int GLYPH_COUNT = 101;

}  // namespace

bool DecodeUtf8(std::string_view utf8, std::u32string& out, std::string& error) {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0, least = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            error = "not UTF-8 (byte " + std::to_string(i) + ")";
            return false;
        }
        // The last byte of the sequence must exist: a lead byte at 1 with two more to follow needs
        // index 3, which a text of 3 bytes lacks. The added 1 keeps single-byte characters from
        // failing here.
        if (i + extra >= utf8.size() + (extra == 0)) {
            error = "not UTF-8 (cut short at byte " + std::to_string(i) + ")";
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(utf8[i + k]);
            if ((n & 0xC0) != 0x80) {
                error = "not UTF-8 (byte " + std::to_string(i + k) + ")";
                return false;
            }
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = (c << 6) | (n & 0x3F);
        }
        // least refuses characters written with more bytes than they need: C0 AF would give 0x2F,
        // below 0x80. Surrogates and values past the end of Unicode are refused too.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            error = "not UTF-8 (byte " + std::to_string(i) + ")";
            return false;
        }
        out += c;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Control characters other than the line feed, tab and carriage return among them, end at -1 like
// any character the code page lacks.
int Cp437Code(char32_t c) {
    if (c == U'\n' || (c >= 0x20 && c < 0x7F)) return static_cast<int>(c);
    if (c == HOUSE) return 0x7F;
    for (int code = 0x80; code <= 0xFF; ++code)
        if (Cp437High(static_cast<uint8_t>(code)) == c) return code;
    return -1;
}

char32_t Cp437Character(uint8_t code) {
    if (code == 0x0A || (code >= 0x20 && code < 0x7F)) return code;
    if (code == 0x7F) return HOUSE;
    if (code >= 0x80) return Cp437High(code);
    return 0;
}

std::string DescribeCharacter(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    // Control characters are named by number alone, since printed raw they could garble the
    // message.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return code;
    std::string out = "'";
    AppendUtf8(out, c);
    return out + "' (" + code + ")";
}

// Glyphs count from 1, '!' being the first and 'A' number 33, so 0 is free to mean no glyph. The
// space gives 0 too.
int GlyphOfCode(uint8_t code) {
    // The show's table less code 127: the code page's house sign there would come out as
    // the a umlaut, which shares that glyph.
    if (code >= 33 && code <= 126) return code - 32;
    switch (code) {
        case 0x84: return 95;   // a umlaut
        case 0x94: return 96;   // o umlaut
        case 0x81: return 97;   // u umlaut
        case 0xE1: return 98;   // sharp s
        case 0x8E: return 99;   // A umlaut
        case 0x99: return 100;  // O umlaut
        case 0x9A: return 101;  // U umlaut
        default: return 0;
    }
}

int fontmetrics_t::Width(std::string_view line) const {
    int w = 0;
    // The cast matters where char is signed: codes from 0x80 up would index before the array.
    for (char c : line) w += advance[static_cast<uint8_t>(c)];
    return w;
}

bool MeasureFontTGA(const std::vector<uint8_t>& tga, fontmetrics_t& out, std::string& error) {
    if (tga.size() < 18) {
        error = "font.tga is shorter than its header";
        return false;
    }
    const int idLength = tga[0];
    const int width = tga[12] | (tga[13] << 8);
    const int height = tga[14] | (tga[15] << 8);
    // Without this bit the rows are stored from the bottom up, and the alpha lookup below turns
    // them over.
    const bool topDown = (tga[17] & 0x20) != 0;
    if (tga[1] != 0 || tga[2] != 2 || tga[16] != 32) {
        error = "font.tga is not an uncompressed 32-bit picture";
        return false;
    }
    const size_t start = 18 + static_cast<size_t>(idLength);
    // Once this holds, the lookups below stay inside the file without checks of their own.
    if (tga.size() < start + static_cast<size_t>(width) * height * 4 ||
        height < GLYPH_COUNT * GLYPH_BAND) {
        error = "font.tga does not hold the font's " + std::to_string(GLYPH_COUNT) + " glyphs";
        return false;
    }
    auto alpha = [&](int x, int y) {
        const int row = topDown ? y : height - 1 - y;
        return tga[start + (static_cast<size_t>(row) * width + x) * 4 + 3];
    };
    out = fontmetrics_t{};
    for (int code = 0; code < 256; ++code) {
        const int glyph = GlyphOfCode(static_cast<uint8_t>(code));
        if (glyph == 0) continue;
        const int top = (glyph - 1) * GLYPH_BAND;
        // Walks from the right edge to the first column with a pixel that is not fully
        // transparent. If that is column 8 the advance is 9, so blank columns on the left count as
        // part of the glyph. A glyph with no such pixel keeps 0.
        for (int x = width - 1; x >= 0 && out.advance[code] == 0; --x)
            for (int y = top; y < top + GLYPH_BAND; ++y)
                if (alpha(x, y) != 0) {
                    out.advance[code] = x + 1;
                    break;
                }
    }
    // The loop skips the space for want of a glyph, so its advance is set by hand.
    out.advance[' '] = SPACE_ADVANCE;
    return true;
}

bool ToShowText(std::string_view utf8, const fontmetrics_t& font, bool lines, std::string& out,
                std::string& error) {
    std::u32string text;
    if (!DecodeUtf8(utf8, text, error)) return false;
    // A failure further down leaves the part converted so far in out.
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A file saved with Windows line ends: the pair is one line break.
        if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
        // Handled before the code lookup, because Cp437Code accepts a line feed but there is no
        // glyph for it to be drawn with. A carriage return standing alone goes on and is refused
        // there.
        if (c == U'\n') {
            if (!lines) {
                error = "must be one line (no line breaks)";
                return false;
            }
            out += '\n';
            continue;
        }
        const int code = Cp437Code(c);
        if (code < 0) {
            error = DescribeCharacter(c) + " is not a character of code page 437, the font's";
            return false;
        }
        if (!font.Draws(static_cast<uint8_t>(code))) {
            error = "the show's font cannot draw " + DescribeCharacter(c);
            return false;
        }
        out += static_cast<char>(code);
    }
    return true;
}

bool WrapText(const std::string& text, const fontmetrics_t& font, int width, std::string& out,
              std::string& error) {
    // Breaks are made by turning a space into a line feed, so the length never changes, and breaks
    // already in the text stay.
    out = text;
    size_t lineStart = 0;
    while (lineStart <= out.size()) {
        size_t lineEnd = out.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = out.size();
        const std::string_view line(out.data() + lineStart, lineEnd - lineStart);
        if (font.Width(line) <= width) {
            lineStart = lineEnd + 1;
            continue;
        }
        size_t cut = std::string::npos;
        int pen = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            // The space itself may hang over the edge, since only the pen before it is compared.
            // With width 30, letters of 8 and a space of 6, "aaa bbb" has pen 24 at the space,
            // which becomes the cut; the first b takes the pen to 38 and ends the search.
            if (line[i] == ' ' && pen <= width) cut = i;
            pen += font.advance[static_cast<uint8_t>(line[i])];
            if (pen > width && cut != std::string::npos) break;
        }
        // No space was met while the text still fitted, so the first word alone is too wide.
        if (cut == std::string::npos) {
            const size_t space = line.find(' ');
            error = "the word \"" + std::string(line.substr(0, space)) + "\" is wider than the " +
                    std::to_string(width) + " px of the box";
            return false;
        }
        out[lineStart + cut] = '\n';
        // The rest is measured as a line of its own in the next round, so one long line can be cut
        // many times.
        lineStart += cut + 1;
    }
    return true;
}

// A line feed at the very end opens no new line: "a\nb\n" counts as 2, and a single line feed as
// 1.
int CountLines(std::string_view text) {
    if (text.empty()) return 0;
    int lines = 1;
    for (size_t i = 0; i + 1 < text.size(); ++i) lines += text[i] == '\n';
    return lines;
}

int WidestLine(std::string_view text, const fontmetrics_t& font) {
    int widest = 0;
    size_t start = 0;
    // The equal sign lets an empty text, or the empty piece after a final line feed, go through
    // once with width 0.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        widest = std::max(widest, font.Width(text.substr(start, end - start)));
        start = end + 1;
    }
    return widest;
}
