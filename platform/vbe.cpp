#include "platform/vbe.h"

#include <cstring>

#include "platform/dpmi.h"
#include "platform/host.h"
#include "platform/pcconfig.h"

namespace machine {
namespace {

// Reserved address space of the card: untouched pages cost nothing. Aligned to the largest
// page size of the usual processors, so that its pages hold nothing else and can be
// watched for writes (platform/writewatch.h).
alignas(65536) uint8_t videoMemory[kVideoMemorySize];
uint32_t videoMemoryUsed = 0;  // bytes the modes set so far can have written

displaystate_t display;
int calls[3] = {};

// Strings the controller block points to live in the video ROM.
constexpr uint32_t kRomSegment = 0xC000;
constexpr uint16_t kOemStringOffset = 0x0100;
constexpr uint16_t kVendorOffset = 0x0120;
constexpr uint16_t kProductOffset = 0x0130;
constexpr uint16_t kRevisionOffset = 0x0150;
constexpr uint16_t kRomModeListOffset = 0x0200;
// The mode list goes into the controller block's reserved area when it fits there.
constexpr uint16_t kBlockModeListOffset = 34;
constexpr size_t kBlockModeListRoom = (256 - kBlockModeListOffset) / 2;

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}
uint32_t FarPointer(uint32_t segment, uint32_t offset) {
    return segment << 16 | offset;
}
uint32_t Linear(uint16_t segment, uint32_t offset) {
    return uint32_t{segment} * 16 + offset;
}

void PutRomString(uint16_t offset, const char* text) {
    DosMemPut(kRomSegment * 16 + offset, static_cast<uint32_t>(std::strlen(text) + 1), text);
}

const vbemodedef_t* FindMode(uint32_t number) {
    for (const auto& m : PcConfig().modes) {
        if (m.number == number) return &m;
    }
    return nullptr;
}

uint32_t Pitch(const vbemodedef_t& m) {
    return m.bytesPerScanLine ? m.bytesPerScanLine
                              : static_cast<uint32_t>(m.width) * BytesPerPixel(m.bitsPerPixel);
}

// 4F00h: controller information at ES:DI.
void ControllerInfo(realregs_t& regs) {
    const pcconfig_t& pc = PcConfig();
    if (pc.controllerResult != VBE_OK) {
        regs.eax = pc.controllerResult;
        return;
    }
    const uint32_t at = Linear(regs.es, regs.edi & 0xFFFF);
    uint8_t block[512] = {};
    if (!DosMemGet(at, 4, block)) {
        regs.eax = VBE_FAILED;
        return;
    }
    // A caller that asks for "VBE2" gets the 512-byte block of version 2.0.
    const bool vbe2 = std::memcmp(block, "VBE2", 4) == 0;
    const uint32_t size = vbe2 ? 512 : 256;
    std::memset(block, 0, sizeof block);
    std::memcpy(block, pc.signature, 4);
    Put16(block + 4, pc.vbeVersion);
    Put32(block + 6, FarPointer(kRomSegment, kOemStringOffset));
    Put32(block + 10, 0);  // capabilities: fixed 6-bit DAC, VGA compatible
    Put16(block + 18, kVideoMemorySize >> 16);
    if (vbe2) {
        Put16(block + 20, 0x0100);
        Put32(block + 22, FarPointer(kRomSegment, kVendorOffset));
        Put32(block + 26, FarPointer(kRomSegment, kProductOffset));
        Put32(block + 30, FarPointer(kRomSegment, kRevisionOffset));
    }
    PutRomString(kOemStringOffset, "Emulated VBE 2.0 BIOS");
    PutRomString(kVendorOffset, "KW3 machine");
    PutRomString(kProductOffset, "Linear frame buffer card");
    PutRomString(kRevisionOffset, "1.0");

    const auto& list = pc.modeList;
    uint8_t listBytes[2 * 1024 + 2];
    const size_t entries = list.size() < 1024 ? list.size() : 1024;
    for (size_t i = 0; i < entries; ++i) Put16(listBytes + 2 * i, list[i]);
    Put16(listBytes + 2 * entries, 0xFFFF);
    const auto listSize = static_cast<uint32_t>(2 * entries + 2);
    if (entries + 1 <= kBlockModeListRoom) {
        std::memcpy(block + kBlockModeListOffset, listBytes, listSize);
        Put32(block + 14, FarPointer(regs.es, (regs.edi & 0xFFFF) + kBlockModeListOffset));
    } else {
        DosMemPut(kRomSegment * 16 + kRomModeListOffset, listSize, listBytes);
        Put32(block + 14, FarPointer(kRomSegment, kRomModeListOffset));
    }
    if (!DosMemPut(at, size, block)) {
        regs.eax = VBE_FAILED;
        return;
    }
    regs.eax = VBE_OK;
}

// 4F01h: the mode information block of mode CX at ES:DI.
void ModeInfo(realregs_t& regs) {
    const vbemodedef_t* m = FindMode(regs.ecx & 0x3FFF);
    if (!m) {
        regs.eax = VBE_FAILED;
        return;
    }
    if (m->infoResult != VBE_OK) {
        regs.eax = m->infoResult;
        return;
    }
    uint8_t info[256] = {};
    const bool linear = (m->attributes & 0x80) != 0;
    const uint32_t pitch = Pitch(*m);
    Put16(info + 0, m->attributes);
    info[2] = 0x07;  // window A: relocatable, readable, writeable
    Put16(info + 4, 64);
    Put16(info + 6, 64);
    Put16(info + 8, 0xA000);
    Put16(info + 16, pitch);
    Put16(info + 18, m->width);
    Put16(info + 20, m->height);
    info[22] = 8;
    info[23] = 16;
    info[24] = 1;
    info[25] = m->bitsPerPixel;
    info[26] = 1;
    info[27] = m->bitsPerPixel == 8 ? 4 : 6;  // packed pixel or direct colour
    const uint32_t frame = pitch * m->height;
    const uint32_t pages = frame ? kVideoMemorySize / frame : 1;
    info[29] = static_cast<uint8_t>(pages > 256 ? 255 : (pages ? pages - 1 : 0));
    info[30] = 1;
    struct masks_t {
        uint8_t bits, r, rp, g, gp, b, bp, x, xp;
    };
    static const masks_t masks[] = {
        {15, 5, 10, 5, 5, 5, 0, 1, 15},
        {16, 5, 11, 6, 5, 5, 0, 0, 0},
        {24, 8, 16, 8, 8, 8, 0, 0, 0},
        {32, 8, 16, 8, 8, 8, 0, 8, 24},
    };
    for (const auto& k : masks) {
        if (k.bits != m->bitsPerPixel) continue;
        const uint8_t fields[] = {k.r, k.rp, k.g, k.gp, k.b, k.bp, k.x, k.xp};
        std::memcpy(info + 31, fields, sizeof fields);
    }
    // A VBE 1.2 BIOS knows nothing of linear frame buffers: the field is reserved there.
    if (linear && PcConfig().vbeVersion >= 0x0200) {
        Put32(info + 40, m->physBase);
    }
    if (!DosMemPut(Linear(regs.es, regs.edi & 0xFFFF), sizeof info, info)) {
        regs.eax = VBE_FAILED;
        return;
    }
    regs.eax = VBE_OK;
}

void EndGraphics() {
    if (!display.graphics) return;
    display = displaystate_t{};
    host::VideoClose();
}

// 4F02h: sets mode BX; bit 14 asks for the linear frame buffer, bit 15 keeps the memory.
void SetVbeMode(realregs_t& regs) {
    const uint32_t bx = regs.ebx & 0xFFFF;
    const vbemodedef_t* m = FindMode(bx & 0x01FF);
    if (!m || m->width == 0 || m->height == 0) {
        regs.eax = VBE_FAILED;
        return;
    }
    if (m->setResult != VBE_OK) {
        regs.eax = m->setResult;
        return;
    }
    const bool wantLinear = (bx & 0x4000) != 0;
    const uint64_t frame = uint64_t{Pitch(*m)} * m->height;
    if ((wantLinear && !(m->attributes & 0x80)) || frame > kVideoMemorySize) {
        regs.eax = VBE_FAILED;
        return;
    }
    if (!(bx & 0x8000)) std::memset(videoMemory, 0, frame);
    if (frame > videoMemoryUsed) videoMemoryUsed = static_cast<uint32_t>(frame);
    display.graphics = true;
    display.mode = static_cast<int>(m->number);
    display.width = m->width;
    display.height = m->height;
    display.bitsPerPixel = m->bitsPerPixel;
    display.bytesPerScanLine = static_cast<int>(Pitch(*m));
    display.pixels = videoMemory;
    display.since_ns = host::Now_ns();
    // A card without a monitor to drive: the mode cannot be shown, so it is not set.
    if (!host::VideoOpen(display)) {
        display = displaystate_t{};
        regs.eax = VBE_FAILED;
        return;
    }
    regs.eax = VBE_OK;
}

}  // namespace

uint8_t* VideoMemory() {
    return videoMemory;
}

const displaystate_t& CurrentDisplay() {
    return display;
}

int VbeCalls(int function) {
    return function >= 0 && function < 3 ? calls[function] : 0;
}

void VbeCall(realregs_t& regs) {
    if ((regs.eax & 0xFF) < 3) ++calls[regs.eax & 0xFF];
    switch (regs.eax & 0xFF) {
        case 0x00: ControllerInfo(regs); break;
        case 0x01: ModeInfo(regs); break;
        case 0x02: SetVbeMode(regs); break;
        case 0x03:  // current mode
            regs.ebx = display.graphics ? static_cast<uint32_t>(display.mode) | 0x4000 : 0x03;
            regs.eax = VBE_OK;
            break;
        default: regs.eax = VBE_FAILED; break;
    }
}

void SetStandardVideoMode(int mode) {
    EndGraphics();
    display.mode = mode;
}

void ResetVbe() {
    EndGraphics();
    display = displaystate_t{};
    std::memset(videoMemory, 0, videoMemoryUsed);
    videoMemoryUsed = 0;
    for (int& c : calls) c = 0;
}

}  // namespace machine
