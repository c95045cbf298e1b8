// BIOS interrupts as the program issues them, directly or through DPMI function 0300h.
#pragma once

#include <cstdint>

namespace machine {

// The DPMI real-mode call structure (50 bytes), also used for direct BIOS calls.
#pragma pack(push, 1)
struct realregs_t {
    uint32_t edi = 0, esi = 0, ebp = 0, reserved = 0, ebx = 0, edx = 0, ecx = 0, eax = 0;
    uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, ip = 0, cs = 0, sp = 0, ss = 0;
};
#pragma pack(pop)
static_assert(sizeof(realregs_t) == 50);

inline uint16_t AX(const realregs_t& r) { return static_cast<uint16_t>(r.eax); }

// Interrupt 10h, the video BIOS (and its VESA extensions).
void Int10(realregs_t& regs);

}  // namespace machine
