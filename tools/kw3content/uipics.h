// The small pictures of the show screen: buttons, chapter markers, the gag button and the
// mouse cursor. Buttons are opaque where they can be clicked and transparent around.
#pragma once

#include <string>

#include "pixels.h"

class fontface_c;

enum arrow_t { ARROW_PREV, ARROW_NEXT };

pixels_c ArrowButton(arrow_t dir, bool lit);
pixels_c ExitButton(fontface_c& bold, bool lit);
// A chapter's button with its name; a long name is set smaller, one too long for that
// throws toowide_c.
pixels_c ChapterButton(fontface_c& bold, const std::u32string& name, bool lit);
pixels_c Marker(arrow_t dir);
pixels_c ChipButton(fontface_c& bold);
// Tip at the top-left pixel, the hot spot; alpha only 0 or 255.
pixels_c MouseCursor();

// The default show's chapters.
extern const char32_t* const chapterNames[6];
