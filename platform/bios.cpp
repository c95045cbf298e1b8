#include "platform/bios.h"

#include "platform/vbe.h"

namespace machine {

void Int10(realregs_t& regs) {
    const int ah = (regs.eax >> 8) & 0xFF;
    switch (ah) {
        // Function 00h: a standard video mode; 03h, the 80-column colour text mode the
        // program returns to at exit, closes the graphics screen.
        case 0x00: SetStandardVideoMode(regs.eax & 0xFF); break;
        case 0x4F: VbeCall(regs); break;
        default: break;  // unknown functions change nothing, as on a plain VGA BIOS
    }
}

}  // namespace machine
