// Staging the simulated PC: tests set the answers of the hardware before the program asks,
// read what it showed, and put the PC back to its defaults between tests.
//
// In-process tests change PcConfig() through Stage() after Reset(). Subprocess runs of
// kw3sim take the same answers from the environment, KW3_SIM_STAGE, a list of items
// separated by commas and applied in order:
//
//   nomouse          no mouse driver (interrupt 33h does not answer)
//   nolock           DPMI 0600h (lock region) refused
//   nomap            DPMI 0800h (map physical memory) refused
//   nounmap          DPMI 0801h (unmap) refused
//   nowatch          the card's memory is watched as in the browser: the program's stores
//                    are not seen, only the writes it declares (VideoMemoryWrite)
//   dosmem=N         only N paragraphs of conventional memory free for DPMI 0100h
//   intfail=HEX      DPMI 0300h cannot issue an interrupt called with this AX (e.g. 4F01)
//   intnomem=HEX     the host runs out of memory (std::bad_alloc) serving 0300h with this AX
//   vbe12            a VBE 1.2 BIOS: version 0102h, no mode offers a linear frame buffer
//   version=HEX      the VbeVersion that 4F00h reports
//   sig=TEXT         the signature that 4F00h writes (up to 4 characters)
//   vbe00=HEX        AX answered by 4F00h (004F is success)
//   vbe01=HEX        AX answered by 4F01h for every mode known so far
//   vbe02=HEX        AX answered by 4F02h for every mode known so far
//   no16bit          the 16-bit modes are dropped from the table and the list
//   pad=N            every mode known so far has N more bytes per scan line than it needs
//   mode=HEX:WxHxB[:attr=HEX][:phys=HEX][:pitch=N][:info=HEX][:set=HEX]
//                    a mode of the card's own; the first mode= item replaces the default
//                    table and list, each one is appended to both
//   list=HEX/HEX/... the mode numbers 4F00h lists, as given (repeats, unknown numbers and
//                    numbers above 1FFh included); 0xFFFF is appended by the BIOS
//
// Example: KW3_SIM_STAGE="nomouse,vbe12" or KW3_SIM_STAGE="no16bit,pad=128".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hostvideo.h"
#include "platform/pcconfig.h"
#include "platform/sim/video_sim.h"  // what tests read of the screen, beside the rest

namespace machine::sim {

// The PC back to its defaults: devices, answers, conventional memory, keys, script, the
// display in text mode. Virtual time goes on; the program's clocks count from now.
void Reset();

// The answers of the hardware, to change after Reset and before the program asks.
pcconfig_t& Stage();

// Applies items in the KW3_SIM_STAGE format; false with *error naming the first bad item
// (the items before it are applied).
bool ApplyStage(const std::string& text, std::string* error = nullptr);

// The display as it is now, and the frame buffer as the monitor shows it (RGB bytes).
const displaystate_t& Display();
std::vector<uint8_t> ScreenRgb();

// Refreshes presented since Reset (or boot); what reached the host screen is in
// platform/sim/video_sim.h.
int64_t PresentedFrames();

// Lets virtual time pass through service points (as a busy wait of the program would).
void RunFor_ns(int64_t duration_ns);

}  // namespace machine::sim
