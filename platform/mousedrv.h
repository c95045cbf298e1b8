// The mouse driver of interrupt 33h (functions 0000h, 0004h, 0007h, 0008h, 000Ch) over the
// host's pointer. The installed handler is called at service points: one call per button
// change, the movements between them coalesced into one call, never nested.
#pragma once

#include <cstdint>

#include "platform/bios.h"

namespace machine {

// Condition mask bits passed to the handler in AX (and accepted as the event mask in CX).
enum : uint16_t {
    MOUSE_MOVED = 0x01,
    MOUSE_LEFT_DOWN = 0x02,
    MOUSE_LEFT_UP = 0x04,
    MOUSE_RIGHT_DOWN = 0x08,
    MOUSE_RIGHT_UP = 0x10,
    MOUSE_MIDDLE_DOWN = 0x20,
    MOUSE_MIDDLE_UP = 0x40,
};

// Interrupt 33h. The handler of 000Ch is a real-mode address from DPMI function 0303h in
// ES:DX; it receives AX = condition mask, BX = buttons (bits 0-2), CX = column, DX = row.
void Int33(realregs_t& regs);

// Host side: the pointer in 640x480 screen coordinates (the driver clamps them to its
// ranges), and a button (0 left, 1 right, 2 middle) going down or up.
void MouseHostMove(int x, int y);
void MouseHostButton(int button, bool down);

// No driver loaded, no handler, nothing pending (for a reset of the simulated PC).
void ResetMouseDriver();

}  // namespace machine
