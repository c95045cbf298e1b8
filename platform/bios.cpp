#include "platform/bios.h"

namespace machine {
namespace {

int videoMode = 0x03;

// Function 00h: set a standard video mode. Mode 03h is the 80-column colour text mode the
// program returns to at exit.
void SetVideoMode(int mode) { videoMode = mode; }

}  // namespace

void Int10(realregs_t& regs) {
    const int ah = (regs.eax >> 8) & 0xFF;
    switch (ah) {
        case 0x00: SetVideoMode(regs.eax & 0xFF); break;
        default: break;  // unknown functions change nothing, as on a plain VGA BIOS
    }
}

}  // namespace machine
