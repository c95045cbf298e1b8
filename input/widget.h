// The show screen's widget tree: every widget draws into the back buffer, and the root
// container hands every mouse event to all of its children.
#pragma once

#include "gfx/rect.h"
#include "input/eventmanager.h"

class surface_c;

class widget_c {
  public:
    widget_c(surface_c* widgetSurface, widget_c* widgetParent, point_c widgetPosition)
        : surface(widgetSurface), parent(widgetParent), position(widgetPosition) {}
    widget_c(const widget_c&) = delete;
    widget_c& operator=(const widget_c&) = delete;

    // The slot order (destructor, Draw, Update, HandleEvent) is part of the design; keep it.
    virtual ~widget_c() = default;
    // Paints the part of the widget inside clip into the surface; RectWhole() for all of it.
    virtual void Draw(rect_c clip) = 0;
    // Paints area again so that it is right on the surface, including what lies behind.
    virtual void Update(rect_c area) = 0;
    virtual void HandleEvent(event_t event) = 0;

    surface_c* surface;
    widget_c* parent;  // null for the root
    point_c position;  // top-left corner in screen pixels
};

// Owns its children; the list order is the drawing order, later ones over earlier ones.
class container_c : public widget_c {
  public:
    struct node_t {
        widget_c* widget;
        node_t* next;
    };

    container_c(surface_c* widgetSurface, widget_c* widgetParent, point_c widgetPosition)
        : widget_c(widgetSurface, widgetParent, widgetPosition) {}
    ~container_c() override;

    void Draw(rect_c clip) override;
    void Update(rect_c area) override;
    void HandleEvent(event_t event) override;

    // Appends at the end of the drawing order. The child's parent stays what it was given.
    void AddChild(widget_c* child);
    // Puts replacement where old was; old is not deleted (the caller does that).
    void ReplaceChild(widget_c* old, widget_c* replacement);

    node_t* children = nullptr;
};

// Flip writes the visible screen, which the cursor shares: widgets bracket every Flip with
// these. Each does nothing when its object (mouse, display) was never created.
void WidgetHideCursor();
void WidgetShowCursor();
void WidgetFlip();
