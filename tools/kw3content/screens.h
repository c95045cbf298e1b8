// The full-screen pictures: the show's background, the intro's two title pictures and the
// three frames of the gag page. All 640 x 480.
#pragma once

#include <string>

#include "pixels.h"

class fontface_c;

// Every word the background and the intro's two pictures carry; an empty one is left out.
// A word too long for its place is set smaller, and one too long even for that throws
// toowide_c (lettering.h).
struct screenwords_t {
    std::u32string title;         // the background's heading and both intro pictures' big word
    std::u32string presenter;     // above the title in the intro
    std::u32string tagline;       // under the title in the intro
    std::u32string place;         // under the title in the panorama
    std::u32string sideLines[2];  // small, beside the background's title
    std::u32string byline;        // the background's line above the photograph
};

// The default show's.
const screenwords_t& DefaultScreenWords();

pixels_c Background(fontface_c& bold, fontface_c& regular, const screenwords_t& words);
// Meant to be seen through its blue channel only, so it is drawn in grey.
pixels_c IntroTitle(fontface_c& bold, fontface_c& regular, const screenwords_t& words);
pixels_c IntroPanorama(fontface_c& bold, fontface_c& regular, const screenwords_t& words);
// Frame 0 to 2 of the workbench loop.
pixels_c GagPicture(int frame);

// The event as the default show's pictures name it, and who reports it.
extern const char32_t* const eventTitle;
extern const char32_t* const eventPlace;
extern const char32_t* const eventAuthor;
