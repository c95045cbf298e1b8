// A picture on the show screen that lights up under the pointer and counts clicks.
#pragma once

#include <cstdint>

#include "input/widget.h"

class image_c;

class imagebutton_c : public widget_c {
  public:
    // Takes ownership of both pictures. Without a picture the button has no size, never
    // draws and never lights up.
    imagebutton_c(surface_c* widgetSurface, widget_c* widgetParent, point_c widgetPosition,
                  image_c* picture, int32_t isTransparent, image_c* highlight);
    ~imagebutton_c() override;

    void Draw(rect_c clip) override;
    // A transparent button is repainted through its parent, so what lies behind shows.
    void Update(rect_c area) override;
    void HandleEvent(event_t event) override;

    // Lit when level (the alpha under the pointer) is above 32; a change swaps in the other
    // picture and shows it at once.
    void SetHover(int32_t level);

    int32_t transparent;
    int32_t hover = 0;
    rect_c bounds;  // where the picture given at construction lies on the screen
    image_c* image;
    image_c* alternate;   // the picture not shown now; may be null
    int32_t clicked = 0;  // left releases while lit; the owner reads and resets it
};
