/*
 * Shows a text through a box that works as a window onto it: the scroll offset is subtracted from
 * the drawing position and the output clipped to the box. A press inside the box starts a drag,
 * and moves then change the scroll and repaint through the parent if there is one.
 */
#include "input/textbox.h"

#include <utility>

#include "gfx/font.h"

namespace {

rect_c FittedBox(point_c position, point_c extent) {
    return rect_c(position.x, position.y, position.x + extent.x, position.y + extent.y, extent.x,
                  extent.y);
}

// The text may be shifted inside the box from 0 up to the part that does not fit.
int32_t ClampScroll(int32_t scroll, int32_t boxSize, int32_t textSize) {
    // The lower bound is applied last so that it wins when the text is smaller than the box: box
    // 100 and text 60 give -40, then 0. With text 250, a scroll of 170 becomes 150.
    if (scroll + boxSize > textSize) scroll = textSize - boxSize;
    if (scroll < 0) scroll = 0;
    return scroll;
}

}  // namespace

textbox_c::textbox_c(surface_c* widgetSurface, widget_c* widgetParent, point_c widgetPosition,
                     const char* initialText, rect_c textBox)
    : widget_c(widgetSurface, widgetParent, widgetPosition), text(initialText ? initialText : "") {
    MeasureText(extent, text.c_str());
    box = textBox.x1 == -1 ? FittedBox(position, extent) : textBox;
}

void textbox_c::Draw(rect_c clip) {
    if (!surface) return;
    if (clip.x1 == -1) clip = box;
    clip = clip.Intersect(box);
    DrawText(surface, position.x - scroll.x, position.y - scroll.y, text.c_str(), clip.x1, clip.y1,
             clip.x2, clip.y2);
}

void textbox_c::Update(rect_c area) {
    if (area.x1 == -1) area = box;
    if (parent) {
        parent->Draw(area);
    } else {
        Draw(area);
    }
}

void textbox_c::HandleEvent(event_t event) {
    switch (event.kind) {
        case EVENT_LEFT_DOWN:
            if (box.Contains(event.x, event.y)) {
                dragging = 1;
                anchor = point_c(event.x, event.y);
            }
            break;
        // A release ends the drag wherever the pointer is, even outside the box.
        case EVENT_LEFT_UP: dragging = 0; break;
        case EVENT_MOVE: {
            if (!dragging) break;
            const point_c before = scroll;
            // The text follows the pointer: moving right shows more of the left.
            scroll.x = ClampScroll(scroll.x + anchor.x - event.x, box.w, extent.x);
            scroll.y = ClampScroll(scroll.y + anchor.y - event.y, box.h, extent.y);
            // The anchor follows the pointer even when the scroll was held at a limit, so
            // reversing the drag scrolls at once.
            anchor = point_c(event.x, event.y);
            if (scroll.x != before.x || scroll.y != before.y) {
                Update(RectWhole());
                WidgetHideCursor();
                WidgetFlip();
                WidgetShowCursor();
            }
            break;
        }
        default: break;
    }
}

void textbox_c::SetText(const char* newText, rect_c newBox) {
    // The new text may be our own; take it before the old one goes.
    std::string incoming = newText ? newText : "";
    text.clear();
    // Runs with the text already empty and the box still the old one, so the parent repaints the
    // old area without the old text.
    if (parent) parent->Draw(box);
    MeasureText(extent, incoming.c_str());
    if (newBox.x1 == -1) {
        box = FittedBox(position, extent);
    } else if (newBox.x1 != -2) {
        box = newBox;
    }
    text = std::move(incoming);
    dragging = 0;
    scroll = point_c(0, 0);
}
