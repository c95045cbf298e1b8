// Text set into pictures: titles, button labels.
#pragma once

#include <string>

#include "canvas.h"
#include "fontface.h"

// Draws one line with its top-left at (x, y); centred on x when centre is set. A halo of
// halo pixels in the halo colour goes under the letters when halo > 0. Returns the width.
double Letter(canvas_c& c, fontface_c& f, int sizePx, const std::u32string& text, double x,
              double y, rgb_t colour, bool centre = false, double halo = 0, rgb_t haloColour = {},
              double haloAlpha = 1.0);
