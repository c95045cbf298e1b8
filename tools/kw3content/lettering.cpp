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
