/*
 * Sets single lines of text on a canvas that holds Ss() samples to a pixel: type sizes are
 * multiplied by that factor, and widths and offsets divided back into pixels. FitLine finds the
 * size and drop for a line, Letter stamps one. Both change the size of the face they are given, so
 * callers can't count on its earlier size.
 */
#include "lettering.h"

#include "textcodes.h"

double Letter(canvas_c& c, fontface_c& f, int sizePx, const std::u32string& text, double x,
              double y, rgb_t colour, bool centre, double halo, rgb_t haloColour,
              double haloAlpha) {
    const int ss = c.Ss();
    f.SetSize(sizePx * ss);
    mask_c m = f.Text(text);
    double width = static_cast<double>(f.TextWidth(text)) / ss;
    if (centre) x -= width / 2;
    if (halo > 0) {
        // Growing by r samples moves the mask's corner out by r, so the halo is stamped r / ss
        // pixels up and left.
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
            // Line heights of 24 and 20 pixels give a drop of 2.
            if (px != sizePx) fit.drop = (lineHeight(sizePx) - lineHeight(px)) / 2;
            return fit;
        }
    }
    throw toowide_c("\"" + U32ToUtf8(text) + "\" is wider than the " +
                    std::to_string(static_cast<int>(maxWidth)) +
                    " pixels there are for it, even at " + std::to_string(minPx) + " px");
}
