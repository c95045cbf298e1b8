// The display card: its memory, its linear frame buffer and the VESA BIOS 2.0 functions of
// interrupt 10h (4F00h, 4F01h, 4F02h, 4F03h).
#pragma once

#include <cstdint>

#include "platform/bios.h"
#include "platform/hostvideo.h"

namespace machine {

// The card's memory and the physical address of its linear frame buffer.
inline constexpr uint32_t kVideoMemorySize = 16u << 20;
inline constexpr uint32_t kLfbPhysical = 0xE0000000u;
uint8_t* VideoMemory();

// Function 4Fxxh of interrupt 10h; AX = 004Fh on success, 014Fh when the function failed.
void VbeCall(realregs_t& regs);

// Function 00h of interrupt 10h: any standard mode (03h at exit) ends the graphics mode.
void SetStandardVideoMode(int mode);

// What the card shows now.
const displaystate_t& CurrentDisplay();

// How often function 4F0xh (x = 0, 1, 2) was called since the last reset.
int VbeCalls(int function);

// Back to text mode with the card's memory cleared.
void ResetVbe();

}  // namespace machine
