// A mouse event record as the callback queues it, for handing to widgets and loops.
#pragma once

#include <cstdint>

#include "input/eventmanager.h"

inline event_t Event(uint8_t kind, int32_t x = 320, int32_t y = 240, int32_t buttons = 0) {
    event_t e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    return e;
}
