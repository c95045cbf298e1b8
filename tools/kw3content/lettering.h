// Text set into pictures: titles, button labels.
#pragma once

#include <stdexcept>
#include <string>

#include "canvas.h"
#include "fontface.h"

// Draws one line with its top-left at (x, y); centred on x when centre is set. A halo of
// halo pixels in the halo colour goes under the letters when halo > 0. Returns the width.
double Letter(canvas_c& c, fontface_c& f, int sizePx, const std::u32string& text, double x,
              double y, rgb_t colour, bool centre = false, double halo = 0, rgb_t haloColour = {},
              double haloAlpha = 1.0);

// A line too wide for its place even in the smallest type allowed there.
class toowide_c : public std::runtime_error {
  public:
    explicit toowide_c(const std::string& what) : std::runtime_error(what) {}
};

// How a line that must stay within maxWidth pixels (halo on both sides included) is set:
// at sizePx when it fits, else in the largest smaller size down to minPx, moved down by
// drop pixels so that it keeps the middle the full-size line had. Throws toowide_c.
struct fitline_t {
    int sizePx = 0;
    double drop = 0;
    double width = 0;  // of the letters, without the halo
};
fitline_t FitLine(canvas_c& c, fontface_c& f, int sizePx, int minPx, const std::u32string& text,
                  double maxWidth, double halo = 0);

