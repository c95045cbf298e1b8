#include "lettering.h"

double Letter(canvas_c& c, fontface_c& f, int sizePx, const std::u32string& text, double x,
              double y, rgb_t colour, bool centre, double halo, rgb_t haloColour,
              double haloAlpha) {
    const int ss = c.Ss();
    f.SetSize(sizePx * ss);
    mask_c m = f.Text(text);
    double width = static_cast<double>(f.TextWidth(text)) / ss;
    if (centre) x -= width / 2;
    if (halo > 0) {
        int r = static_cast<int>(halo * ss + 0.5);
        c.Stamp(m.Grown(r), x - static_cast<double>(r) / ss, y - static_cast<double>(r) / ss,
                haloColour, haloAlpha);
    }
    c.Stamp(m, x, y, colour);
    return width;
}

fitline_t FitLine(canvas_c& c, fontface_c& f, int sizePx, int minPx, const std::u32string& text,
                  double maxWidth, double halo) {
    const int ss = c.Ss();
    auto lineHeight = [&](int px) {
        f.SetSize(px * ss);
        return static_cast<double>(f.Ascender() - f.Descender()) / ss;
    };
    for (int px = sizePx; px >= minPx && px > 0; --px) {
        f.SetSize(px * ss);
        double width = static_cast<double>(f.TextWidth(text)) / ss;
        if (width + 2 * halo <= maxWidth) {
            fitline_t fit;
            fit.sizePx = px;
            fit.width = width;
            if (px != sizePx) fit.drop = (lineHeight(sizePx) - lineHeight(px)) / 2;
            return fit;
        }
    }
    throw toowide_c("\"" + Utf8(text) + "\" is wider than the " +
                    std::to_string(static_cast<int>(maxWidth)) +
                    " pixels there are for it, even at " + std::to_string(minPx) + " px");
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
