#include "platform/pcconfig.h"

#include "platform/vbe.h"

namespace machine {
namespace {

pcconfig_t config;

// The modes of a typical VBE 2.0 card of the time: the VESA numbers for 8, 15, 16 and 24
// bits and the card's own numbers for its 32-bit modes.
struct defaultmode_t {
    uint16_t number, width, height;
    uint8_t bits;
};
constexpr defaultmode_t kDefaultModes[] = {
    {0x100, 640, 400, 8},    {0x101, 640, 480, 8},    {0x103, 800, 600, 8},
    {0x105, 1024, 768, 8},   {0x107, 1280, 1024, 8},  {0x110, 640, 480, 15},
    {0x111, 640, 480, 16},   {0x112, 640, 480, 24},   {0x113, 800, 600, 15},
    {0x114, 800, 600, 16},   {0x115, 800, 600, 24},   {0x116, 1024, 768, 15},
    {0x117, 1024, 768, 16},  {0x118, 1024, 768, 24},  {0x119, 1280, 1024, 15},
    {0x11A, 1280, 1024, 16}, {0x11B, 1280, 1024, 24}, {0x129, 640, 480, 32},
    {0x12E, 800, 600, 32},   {0x138, 1024, 768, 32},  {0x13D, 1280, 1024, 32},
};

}  // namespace

pcconfig_t& PcConfig() {
    return config;
}

void ResetPcConfig() {
    config = pcconfig_t{};
    for (const auto& d : kDefaultModes) {
        vbemodedef_t m;
        m.number = d.number;
        m.width = d.width;
        m.height = d.height;
        m.bitsPerPixel = d.bits;
        m.physBase = kLfbPhysical;
        config.modes.push_back(m);
        config.modeList.push_back(d.number);
    }
}

// The PC that both hosts boot: the answers are in place before the program's first call.
[[maybe_unused]] const bool configured = (ResetPcConfig(), true);

}  // namespace machine
