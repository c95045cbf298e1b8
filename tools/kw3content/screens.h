// The full-screen pictures: the show's background, the intro's two title pictures and the
// three frames of the gag page. All 640 x 480.
#pragma once

#include "pixels.h"

class fontface_c;

pixels_c Background(fontface_c& bold, fontface_c& regular);
// Meant to be seen through its blue channel only, so it is drawn in grey.
pixels_c IntroTitle(fontface_c& bold, fontface_c& regular);
pixels_c IntroPanorama(fontface_c& bold, fontface_c& regular);
// Frame 0 to 2 of the workbench loop.
pixels_c GagFrame(int frame);

// The event as the pictures name it.
extern const char32_t* const eventTitle;
extern const char32_t* const eventPlace;
