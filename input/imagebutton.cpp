/*
 * Draws a picture button and takes its lit state from the alpha of the pixel under the pointer. A
 * move goes from HandleEvent to SetHover, which swaps the two pictures and repaints through
 * Update. A release counts as a click only while the button is lit.
 */
#include "input/imagebutton.h"

#include <cstring>
#include <utility>

#include "gfx/image.h"

imagebutton_c::imagebutton_c(surface_c* widgetSurface, widget_c* widgetParent,
                             point_c widgetPosition, image_c* picture, int32_t isTransparent,
                             image_c* highlight)
    : widget_c(widgetSurface, widgetParent, widgetPosition),
      transparent(isTransparent),
      image(picture),
      alternate(highlight) {
    const int32_t w = image ? image->width : 0;
    const int32_t h = image ? image->height : 0;
    bounds = rect_c(position.x, position.y, position.x + w, position.y + h, w, h);
}

imagebutton_c::~imagebutton_c() {
    delete image;
    delete alternate;
}

void imagebutton_c::Draw(rect_c clip) {
    if (!image || !surface) return;
    // x1 = -1 asks for the whole picture; its size comes from the current image, since a swap may
    // have brought in one of another size.
    if (clip.x1 == -1) {
        clip = rect_c(position.x, position.y, position.x + image->width, position.y + image->height,
                      image->width, image->height);
    }
    if (transparent) {
        surface->BlitTransparent(position.x, position.y, image, -1, -1, -1, -1, clip.x1, clip.y1,
                                 clip.x2, clip.y2);
    } else {
        surface->Blit(position.x, position.y, image, -1, -1, -1, -1, clip.x1, clip.y1, clip.x2,
                      clip.y2);
    }
}

void imagebutton_c::Update(rect_c area) {
    if (area.x1 == -1) area = bounds;
    if (transparent) {
        if (parent) parent->Draw(area);
    } else {
        Draw(area);
    }
}

void imagebutton_c::HandleEvent(event_t event) {
    switch (event.kind) {
        case EVENT_MOVE: {
            if (!bounds.Contains(event.x, event.y)) {
                SetHover(0);
                break;
            }
            // After a swap the picture shown may differ in size from the bounds.
            const int32_t dx = event.x - position.x;
            const int32_t dy = event.y - position.y;
            // Inside the bounds but off the current picture, the lit state stays as it was.
            if (!image || dx < 0 || dy < 0 || dx >= image->width || dy >= image->height) break;
            uint32_t pixel;
            std::memcpy(&pixel, image->pixels + (static_cast<size_t>(dy) * image->width + dx) * 4,
                        sizeof pixel);
            // The top byte is the alpha: 32 leaves the button unlit, 33 lights it.
            SetHover(static_cast<int32_t>(pixel >> 24));
            break;
        }
        case EVENT_LEFT_UP:
            if (hover == 1) ++clicked;
            break;
        default: break;
    }
}

void imagebutton_c::SetHover(int32_t level) {
    const int32_t lit = level > 32 ? 1 : 0;
    // Without this return, each further move over a lit button would swap the pictures back again.
    if (lit == hover) return;
    if (alternate) {
        WidgetHideCursor();
        std::swap(image, alternate);
        Update(RectWhole());
        WidgetFlip();
        WidgetShowCursor();
    }
    hover = lit;
}
