#include "report/gag.h"

#include <cstring>

#include "base/timebase.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/jpeg.h"
#include "gfx/vesa.h"
#include "input/eventmanager.h"
#include "input/mouse.h"
#include "input/widget.h"
#include "report/show.h"

void GagPictureName(int32_t i, char* name) {
    std::memcpy(name, GAG_TEMPLATE, sizeof(GAG_TEMPLATE));
    name[4] = static_cast<char>('0' + i);
}

int32_t GagFrame(int32_t e8) {
    // Held in 64 bits: the magnitude of the most negative reading does not fit in 32.
    const int64_t magnitude = e8 < 0 ? -static_cast<int64_t>(e8) : e8;
    return static_cast<int32_t>(magnitude % 3);
}

namespace {

// The clocks GagFrame and GagCaptionShown count in: eighths and sixty-fourths of a second.
constexpr int32_t FRAME_RATE = 8;
constexpr int32_t CAPTION_RATE = 64;

}  // namespace

void GagScreen() {
    // Only a left release ends the page; without the queue nothing ever could.
    image_c* back = vesa ? vesa->backBuffer : nullptr;
    if (!back || !eventManager) return;
    if (mouse) mouse->Hide();

    // A picture that cannot be loaded is logged by the loader and simply not drawn: its
    // eighths of a second keep the frame before it.
    image_c* pictures[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        char name[sizeof(GAG_TEMPLATE)];
        GagPictureName(i + 1, name);
        pictures[i] = LoadJPG(name);
    }

    const int32_t t0 = GetTime();
    bool released = false;
    while (!released) {
        if (eventManager->Pending()) {
            const event_t event = eventManager->GetEvent();
            // The show's widgets go on seeing the pointer: a lit button repaints itself over
            // the animation, and the release that ends the page is a click for it.
            if (uiRoot) uiRoot->HandleEvent(event);
            if (event.kind == EVENT_LEFT_UP) released = true;
        }
        if (image_c* picture = pictures[GagFrame(ElapsedScaled(t0, FRAME_RATE))]) {
            back->Blit(0, 0, picture, -1, -1, -1, -1, -1, -1, -1, -1);
        }
        if (GagCaptionShown(ElapsedScaled(t0, CAPTION_RATE))) DrawText(back, 10, 10, GAG_TOP_TEXT);
        DrawText(back, 10, 460, GAG_BOTTOM_TEXT);
        vesa->Flip();
    }

    for (image_c* picture : pictures) delete picture;
    if (mouse) mouse->Show();
}
