/*
 * Drives a VESA display through real-mode interrupt 10h, exchanging data with the BIOS in DOS
 * memory blocks. The constructor reads the controller information and records a description of
 * each usable mode in the BIOS list. SetMode searches those records, and SetModeDirect switches
 * the card, maps its linear frame buffer as the screen and makes a 32-bit back buffer of the same
 * size. Pictures are drawn on the back buffer; Flip copies its dirty rectangle to the screen,
 * which converts the pixels to the mode's format.
 */
#include "gfx/vesa.h"

#include <cstring>
#include <new>

#include "base/errorlog.h"
#include "io/endian.h"
#include "platform/machine.h"

vesa_c* vesa = nullptr;

namespace {

constexpr uint16_t VBE_SUCCESS = 0x004F;
// Low byte 4Fh says the function is supported, high byte 01h that the call failed; AddMode passes
// over such a mode without logging it.
constexpr uint16_t VBE_FAILED = 0x014F;

// A packed block holds the real-mode segment in its high half and the DPMI selector in its low
// half; freeing needs the selector.
uint16_t Selector(int32_t block) {
    return static_cast<uint16_t>(block & 0xFFFF);
}

}  // namespace

vesa_c::vesa_c() {
    // The 512 information blocks stay as they are: only the flags say what is valid.
    std::memset(modePresent, 0, sizeof modePresent);

    uint16_t selector = 0;
    // DOS memory is counted in 16-byte paragraphs: 512 / 16 + 1 = 33, one more than the block
    // fills.
    const int segment = machine::DpmiAllocDosMemory(512 / 16 + 1, &selector);
    if (segment == -1) {
        ReportError(ERR_FAILURE, "vesa_c::vesa_c()", "error allocating dos memory.");
        return;
    }
    dosBlock = static_cast<int32_t>(static_cast<uint32_t>(segment) << 16 | selector);
    const uint32_t block = static_cast<uint32_t>(segment) * 16;

    // This signature, set before the call, asks a 2.0 BIOS for the full 512-byte block instead of
    // the older 256 bytes.
    machine::DosMemPut(block, 4, "VBE2");
    machine::realregs_t regs;
    regs.eax = 0x4F00;
    regs.es = static_cast<uint16_t>(segment);
    regs.edi = 0;
    if (machine::DpmiSimulateRealModeInterrupt(0x10, &regs) != 0) {
        ReportError(ERR_FAILURE, "vesa_c::vesa_c()", "error while generating dos-interrupt.");
        ReleaseDosBlock();
        return;
    }
    if (machine::AX(regs) != VBE_SUCCESS) {
        ReportError(ERR_FAILURE, "vesa_c::vesa_c()", "vesa function 00h failed, result: ax==0x%04x",
                    machine::AX(regs));
        ReleaseDosBlock();
        return;
    }
    uint8_t info[512];
    machine::DosMemGet(block, sizeof info, info);
    if (std::memcmp(info, "VESA", 4) != 0) {
        // The signature is shown as text, but never read past the block.
        const void* end = std::memchr(info, 0, sizeof info);
        const int length = end ? static_cast<int>(static_cast<const uint8_t*>(end) - info)
                               : static_cast<int>(sizeof info);
        ReportError(ERR_FAILURE, "vesa_c::vesa_c()", "error: VESASignature: %.*s", length,
                    reinterpret_cast<const char*>(info));
        ReleaseDosBlock();
        return;
    }
    if (GetLE16(info + 4) < 0x0200) {
        ReportError(ERR_WARNING, "vesa_c::vesa_c()",
                    "VBE Version is below 2.0! Use SDD/UNIVBE/...!");
    }

    // A real-mode far pointer with the segment in its high word: 0xC0001234 gives 0xC000 * 16 +
    // 0x1234 = 0xC1234. The list may lie inside the DOS block itself, so that block must still be
    // allocated during the walk.
    const uint32_t listPointer = GetLE32(info + 14);
    uint32_t at = (listPointer >> 16) * 16 + (listPointer & 0xFFFF);
    for (;; at += 2) {
        uint8_t entry[2];
        if (!machine::DosMemGet(at, 2, entry)) break;  // a list that runs off the first MB
        const auto mode = static_cast<int16_t>(GetLE16(entry));
        // The end marker 0xFFFF reads as -1. Zero and other negative numbers are only skipped.
        if (mode == -1 || mode >= VBE_MODES) break;
        if (mode <= 0) continue;
        AddMode(mode);
    }
}

vesa_c::~vesa_c() {
    delete backBuffer;
    backBuffer = nullptr;
    ReleaseDosBlock();
    screen.width = screen.height = 0;
    screen.bpp = 0;
    screen.bytesPerPixel = 0;
    screen.pixels = nullptr;
}

void vesa_c::ReleaseDosBlock() {
    // A released block is 0, so the destructor may follow a constructor that already gave the
    // block back.
    if (Selector(dosBlock) == 0) return;
    machine::DpmiFreeDosMemory(Selector(dosBlock));
    dosBlock = 0;
}

int vesa_c::ModeWord(int mode, int offset) const {
    return static_cast<int>(GetLE16(modeInfo[mode] + offset));
}

uint32_t vesa_c::ModeDword(int mode, int offset) const {
    return GetLE32(modeInfo[mode] + offset);
}

// Queries one mode through a DOS block of its own, freed whatever the BIOS answers. modePresent is
// set only once the description has been copied, so a set flag means modeInfo can be read.
void vesa_c::AddMode(int mode) {
    if (mode < 0 || mode >= VBE_MODES || modePresent[mode]) return;
    uint16_t selector = 0;
    const int segment = machine::DpmiAllocDosMemory(256 / 16 + 1, &selector);
    if (segment == -1) {
        ReportError(ERR_FAILURE, "vesa_c::AddMode()", "error allocating dos memory.");
        return;
    }
    machine::realregs_t regs;
    regs.eax = 0x4F01;
    regs.ecx = static_cast<uint32_t>(mode);
    regs.es = regs.ds = static_cast<uint16_t>(segment);
    regs.edi = 0;
    if (machine::DpmiSimulateRealModeInterrupt(0x10, &regs) != 0) {
        ReportError(ERR_FAILURE, "vesa_c::AddMode()", "error while generating dos-interrupt.");
    } else if (machine::AX(regs) == VBE_SUCCESS) {
        machine::DosMemGet(static_cast<uint32_t>(segment) * 16, 256, modeInfo[mode]);
        modePresent[mode] = 1;
    } else if (machine::AX(regs) != VBE_FAILED) {
        ReportError(ERR_FAILURE, "vesa_c::AddMode()", "returned %x", machine::AX(regs));
    }
    machine::DpmiFreeDosMemory(selector);
}

int vesa_c::SetModeDirect(int mode) {
    // Only SetMode calls this, with recorded numbers; anything else has no block to read.
    if (mode < 0 || mode >= VBE_MODES) return 0;
    machine::realregs_t regs;
    regs.eax = 0x4F02;
    // Bit 14 asks for the linear frame buffer instead of the banked window: mode 0x101 is sent as
    // 0x4101.
    regs.ebx = static_cast<uint32_t>(mode) | 0x4000;
    if (machine::DpmiSimulateRealModeInterrupt(0x10, &regs) != 0 ||
        machine::AX(regs) != VBE_SUCCESS) {
        return 0;
    }

    if (frameBuffer) {
        if (machine::DpmiUnmapPhysical(reinterpret_cast<uintptr_t>(frameBuffer)) != 0) {
            ReportError(ERR_WARNING, "vesa_c::SetModeDirect()", "unmap memory failed!");
        }
    }
    // Released: the screen must not write through the old mapping should this mode fail.
    frameBuffer = nullptr;
    screen.pixels = nullptr;

    const uint32_t physical = ModeDword(mode, VBE_PHYSBASEPTR);
    if (physical == 0) {
        ReportError(ERR_FAILURE, "vesa_c::SetModeDirect()", "physmemptr of mode 0x%x is zero",
                    mode);
        return 0;
    }
    const int bits = modeInfo[mode][VBE_BITSPERPIXEL];
    // 15 / 8 would give 1, yet a 5-5-5 pixel takes two bytes.
    const int bytes = bits == 15 ? 2 : bits / 8;
    const int w = ModeWord(mode, VBE_XRESOLUTION);
    const int h = ModeWord(mode, VBE_YRESOLUTION);
    uintptr_t linear = 0;
    if (machine::DpmiMapPhysical(physical, static_cast<uint32_t>(w * h * bytes), &linear) != 0) {
        ReportError(ERR_FAILURE, "vesa_c::SetModeDirect()", "map memory failed!");
        linear = 0;
    }
    // After a refused mapping this is null: the screen gets its sizes but no pixels, and the mode
    // still counts as set.
    frameBuffer = reinterpret_cast<uint8_t*>(linear);
    screen.pixels = frameBuffer;

    currentMode = mode;
    width = w;
    height = h;
    bitsPerPixel = bits;
    screen.width = w;
    screen.height = h;
    screen.bpp = static_cast<uint8_t>(bits);
    screen.bytesPerPixel = bytes;

    // Pointers to the old back buffer end here, and what was drawn on it is lost.
    delete backBuffer;
    backBuffer = new (std::nothrow) image_c(w, h, 32);
    // A new image's box of zeros counts as not empty; -1 keeps the first drawing's box from
    // stretching to the corner (0, 0).
    if (backBuffer) backBuffer->dirty.x1 = -1;
    return 1;
}

// Tries the matching modes in ascending number until the card accepts one. The depth must match
// exactly: asking for 16 bits does not find a 15-bit mode.
int vesa_c::SetMode(int w, int h, int bits) {
    for (int mode = 0; mode < VBE_MODES; ++mode) {
        if (!modePresent[mode]) continue;
        // Attribute bit 7 marks a mode with a linear frame buffer, the kind SetModeDirect asks
        // for.
        if (ModeWord(mode, VBE_XRESOLUTION) != w || ModeWord(mode, VBE_YRESOLUTION) != h ||
            modeInfo[mode][VBE_BITSPERPIXEL] != bits ||
            !(ModeWord(mode, VBE_MODEATTRIBUTES) & 0x80)) {
            continue;
        }
        if (SetModeDirect(mode)) return 1;
    }
    return 0;
}

void vesa_c::Flip() {
    if (!backBuffer) return;
    rect_c& d = backBuffer->dirty;
    if (d.x1 == -1) return;
    // Without a mapped frame buffer (a refused mapping, a failed mode set) the screen has no
    // pixels and there is nowhere to copy to; the cursor routines stop on the same state.
    if (screen.pixels) {
        // The card is told which rows the copy stores into, for a PC that cannot see stores.
        const int32_t top = d.y1 < 0 ? 0 : d.y1;
        // Clamped to the screen: y1 = -5 with h = 20 gives top 0 and end 15, so rows 0 to 14 are
        // announced.
        const int32_t end = d.y1 + d.h > screen.height ? screen.height : d.y1 + d.h;
        if (end > top) {
            const size_t row = static_cast<size_t>(screen.width) * screen.bytesPerPixel;
            machine::VideoMemoryWrite(screen.pixels + row * top, row * (end - top));
        }
        screen.Blit(d.x1, d.y1, backBuffer, d.x1, d.y1, d.w, d.h, -1, -1, -1, -1);
    }
    // Emptied even when there was no screen to copy to, so the next Flip covers only what is drawn
    // from here on.
    d.x1 = -1;
}
