// The DPMI host's services as the program calls them. Results follow the DPMI convention
// of the C library wrappers: 0 or a value on success, -1 when the host refuses.
#pragma once

#include <cstdint>

#include "platform/bios.h"

namespace machine {

// The first megabyte of the PC (conventional memory, the BIOS data and the video ROM).
inline constexpr uint32_t kDosMemorySize = 0x100000;

// 0100h: allocates paragraphs x 16 bytes of conventional memory. Returns the real-mode
// segment and stores the selector, or returns -1 (and leaves *selector alone).
int DpmiAllocDosMemory(int paragraphs, uint16_t* selector);

// 0101h: releases a block by its selector; -1 for a selector that names no block.
int DpmiFreeDosMemory(uint16_t selector);

// 0300h: issues a real-mode interrupt with the register set; the BIOS's answer comes back in
// regs. -1 when the interrupt could not be issued.
int DpmiSimulateRealModeInterrupt(int vector, realregs_t* regs);

// 0303h: a real-mode address that, when a real-mode service calls it, runs fn with the
// caller's registers. Returns 0 and stores the address, or -1 when none is free.
using realmodecallback_t = void (*)(realregs_t& regs);
int DpmiAllocRealModeCallback(realmodecallback_t fn, uint16_t* segment, uint16_t* offset);
int DpmiFreeRealModeCallback(uint16_t segment, uint16_t offset);

// 0600h: locks a linear region against paging; -1 when refused.
int DpmiLockLinearRegion(const void* address, uint32_t size);

// 0800h: maps size bytes of physical memory (the card's frame buffer) and stores the
// linear address at which the program reaches it; -1 when refused.
int DpmiMapPhysical(uint32_t physical, uint32_t size, uintptr_t* linear);

// 0801h: releases a mapping made by 0800h; -1 when refused or unknown.
int DpmiUnmapPhysical(uintptr_t linear);

// Copies between the program and conventional memory at a real-mode linear address
// (segment x 16 + offset), like the C library's dosmemget/dosmemput. False when the range
// leaves the first megabyte; nothing is copied then.
bool DosMemGet(uint32_t linear, uint32_t size, void* destination);
bool DosMemPut(uint32_t linear, uint32_t size, const void* source);

// For the emulated BIOS and the hosts: looks up the real-mode callback at an address.
realmodecallback_t RealModeCallbackAt(uint16_t segment, uint16_t offset);

// Puts conventional memory, the callbacks, the mappings and the locks back to boot state.
void ResetDpmi();

}  // namespace machine
