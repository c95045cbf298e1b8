/*
 * Walks a container's linked child list to draw, pass on events and delete, and wraps the mouse
 * and display objects in null-checked calls.
 */
#include "input/widget.h"

#include "gfx/vesa.h"
#include "input/mouse.h"

void WidgetHideCursor() {
    if (mouse) mouse->Hide();
}

void WidgetShowCursor() {
    if (mouse) mouse->Show();
}

void WidgetFlip() {
    if (vesa) vesa->Flip();
}

container_c::~container_c() {
    while (children) {
        node_t* node = children;
        children = node->next;
        delete node->widget;
        delete node;
    }
}

void container_c::Draw(rect_c clip) {
    for (node_t* node = children; node; node = node->next) node->widget->Draw(clip);
}

void container_c::Update(rect_c area) {
    Draw(area);
}

void container_c::HandleEvent(event_t event) {
    for (node_t* node = children; node; node = node->next) node->widget->HandleEvent(event);
}

void container_c::AddChild(widget_c* child) {
    // link ends at the null next field of the last node, or at children when the list is empty, so
    // both cases append alike.
    node_t** link = &children;
    while (*link) link = &(*link)->next;
    *link = new node_t{child, nullptr};
}

void container_c::ReplaceChild(widget_c* old, widget_c* replacement) {
    for (node_t* node = children; node; node = node->next) {
        if (node->widget == old) node->widget = replacement;
    }
}
