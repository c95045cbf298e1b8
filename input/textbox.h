// A multi-line text shown in a fixed box; dragging it with the left button scrolls it.
#pragma once

#include <cstdint>
#include <string>

#include "input/widget.h"

class textbox_c : public widget_c {
  public:
    // box with x1 = -1 fits the box to the text at the widget's position.
    textbox_c(surface_c* widgetSurface, widget_c* widgetParent, point_c widgetPosition,
              const char* initialText, rect_c textBox);

    // Paints no background: whatever lies behind must be painted first (Update does that).
    void Draw(rect_c clip) override;
    void Update(rect_c area) override;
    void HandleEvent(event_t event) override;

    // Erases the old text from the screen area and takes the new one, unscrolled. box with
    // x1 = -1 fits the box to the text, -2 keeps it. The caller draws the new text.
    void SetText(const char* newText, rect_c newBox);

    std::string text;  // lines separated by line feeds
    rect_c box;        // the screen area the text shows in
    point_c extent;    // width and height of the whole text
    point_c scroll;    // offset of the text inside the box
    int32_t dragging = 0;
    point_c anchor;  // pointer position at the last drag step
};
