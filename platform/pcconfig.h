// The answers the emulated PC gives: its BIOS mode table, the DPMI host's refusals, whether a
// mouse driver is loaded. Both hosts start from the defaults; the simulated PC lets tests
// change any of them (platform/sim/stage.h).
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

inline constexpr uint16_t VBE_OK = 0x004F;
inline constexpr uint16_t VBE_FAILED = 0x014F;

// One display mode as the VESA BIOS describes it.
struct vbemodedef_t {
    uint16_t number = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint16_t bytesPerScanLine = 0;  // 0: width x bytes per pixel, no padding
    uint16_t attributes = 0x009B;   // supported, colour, graphics, linear frame buffer (bit 7)
    uint32_t physBase = 0;          // 0: the card's linear frame buffer
    uint16_t infoResult = VBE_OK;   // AX answered by 4F01h for this mode
    uint16_t setResult = VBE_OK;    // AX answered by 4F02h for this mode
};

struct pcconfig_t {
    // DPMI host
    int dosFreeParagraphs = 0x9000;  // conventional memory free for 0100h (576 KB)
    bool lockRefused = false;        // 0600h
    bool mapRefused = false;         // 0800h
    bool unmapRefused = false;       // 0801h
    int interruptRefusedAx = -1;     // 0300h cannot issue an interrupt with this AX (-1: none)
    int interruptNoMemoryAx = -1;    // the host runs out of memory serving it (std::bad_alloc)

    // VESA BIOS
    uint16_t vbeVersion = 0x0200;
    uint16_t controllerResult = VBE_OK;  // AX answered by 4F00h
    char signature[4] = {'V', 'E', 'S', 'A'};
    std::vector<uint16_t> modeList;   // as 4F00h lists them, 0xFFFF appended by the BIOS
    std::vector<vbemodedef_t> modes;  // what 4F01h and 4F02h know

    // Display card: whether its memory is watched as in the browser, where only the writes
    // the program declares are seen (VideoMemoryWrite), not its stores themselves
    bool storesUnseen = false;

    // Mouse driver
    bool mousePresent = true;
};

pcconfig_t& PcConfig();

// Puts every answer back to the defaults of a VBE 2.0 card with a realistic mode list.
void ResetPcConfig();

// Bytes per pixel of a mode of this depth (15 bits take two bytes).
inline int BytesPerPixel(int bitsPerPixel) {
    return bitsPerPixel == 15 ? 2 : (bitsPerPixel + 7) / 8;
}

}  // namespace machine
