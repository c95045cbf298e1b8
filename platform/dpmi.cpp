#include "platform/dpmi.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/mousedrv.h"
#include "platform/pcconfig.h"
#include "platform/vbe.h"

namespace machine {
namespace {

uint8_t dosMemory[kDosMemorySize];

// Free conventional memory starts above DOS and the program's stub and ends below the
// video area at A000h.
constexpr uint32_t kFirstFreeSegment = 0x1000;
constexpr uint32_t kEndOfFreeSegment = 0xA000;

// Selectors are handed out as small numbers that index nothing in the guest's memory: a
// stale or corrupt one is simply not found.
struct dosblock_t {
    uint16_t selector;
    uint32_t segment;
    uint32_t paragraphs;
};
std::vector<dosblock_t> dosBlocks;
uint16_t nextSelector = 0x00A7;

constexpr uint16_t kCallbackSegment = 0xF800;
constexpr int kCallbacks = 16;
realmodecallback_t callbacks[kCallbacks] = {};

struct mapping_t {
    uintptr_t linear;
    uint32_t size;
};
std::vector<mapping_t> mappings;

uint32_t FreeLimitSegment() {
    const int free = PcConfig().dosFreeParagraphs;
    const uint32_t limit = kFirstFreeSegment + static_cast<uint32_t>(free > 0 ? free : 0);
    return limit < kEndOfFreeSegment ? limit : kEndOfFreeSegment;
}

}  // namespace

int DpmiAllocDosMemory(int paragraphs, uint16_t* selector) {
    if (paragraphs <= 0 || !selector) return -1;
    const auto want = static_cast<uint32_t>(paragraphs);
    const uint32_t limit = FreeLimitSegment();
    // First fit over the blocks, which are kept in address order.
    uint32_t at = kFirstFreeSegment;
    size_t index = 0;
    for (; index < dosBlocks.size(); ++index) {
        if (dosBlocks[index].segment - at >= want) break;
        at = dosBlocks[index].segment + dosBlocks[index].paragraphs;
    }
    if (at + want > limit) return -1;
    const dosblock_t block{nextSelector, at, want};
    nextSelector = static_cast<uint16_t>(nextSelector + 8);
    if (nextSelector < 0x00A7) nextSelector = 0x00A7;
    dosBlocks.insert(dosBlocks.begin() + static_cast<std::ptrdiff_t>(index), block);
    *selector = block.selector;
    return static_cast<int>(block.segment);
}

int DpmiFreeDosMemory(uint16_t selector) {
    for (auto it = dosBlocks.begin(); it != dosBlocks.end(); ++it) {
        if (it->selector == selector) {
            dosBlocks.erase(it);
            return 0;
        }
    }
    return -1;
}

int DpmiSimulateRealModeInterrupt(int vector, realregs_t* regs) {
    if (!regs) return -1;
    if (PcConfig().interruptRefusedAx >= 0 &&
        AX(*regs) == static_cast<uint16_t>(PcConfig().interruptRefusedAx)) {
        return -1;
    }
    // Memory that runs out while the host serves the call (a mode set opens a window and
    // its frame buffer): thrown from inside the program's own call, not at a service point.
    if (PcConfig().interruptNoMemoryAx >= 0 &&
        AX(*regs) == static_cast<uint16_t>(PcConfig().interruptNoMemoryAx)) {
        throw std::bad_alloc();
    }
    switch (vector) {
        case 0x10: Int10(*regs); return 0;
        case 0x33: Int33(*regs); return 0;
        default: return -1;  // nothing of ours answers there
    }
}

int DpmiAllocRealModeCallback(realmodecallback_t fn, uint16_t* segment, uint16_t* offset) {
    if (!fn || !segment || !offset) return -1;
    for (int i = 0; i < kCallbacks; ++i) {
        if (!callbacks[i]) {
            callbacks[i] = fn;
            *segment = kCallbackSegment;
            *offset = static_cast<uint16_t>(i * 4);
            return 0;
        }
    }
    return -1;
}

int DpmiFreeRealModeCallback(uint16_t segment, uint16_t offset) {
    if (segment != kCallbackSegment || offset % 4 != 0 || offset / 4 >= kCallbacks) return -1;
    if (!callbacks[offset / 4]) return -1;
    callbacks[offset / 4] = nullptr;
    return 0;
}

realmodecallback_t RealModeCallbackAt(uint16_t segment, uint16_t offset) {
    if (segment != kCallbackSegment || offset % 4 != 0 || offset / 4 >= kCallbacks) {
        return nullptr;
    }
    return callbacks[offset / 4];
}

int DpmiLockLinearRegion(const void* address, uint32_t size) {
    if (!address || size == 0 || PcConfig().lockRefused) return -1;
    return 0;
}

int DpmiMapPhysical(uint32_t physical, uint32_t size, uintptr_t* linear) {
    if (!linear || size == 0 || PcConfig().mapRefused) return -1;
    // Only the card's memory is physical memory that can be mapped here.
    const uint64_t end = static_cast<uint64_t>(physical) + size;
    if (physical < kLfbPhysical || end > static_cast<uint64_t>(kLfbPhysical) + kVideoMemorySize) {
        return -1;
    }
    const uintptr_t address =
        reinterpret_cast<uintptr_t>(VideoMemory()) + (physical - kLfbPhysical);
    mappings.push_back({address, size});
    *linear = address;
    return 0;
}

int DpmiUnmapPhysical(uintptr_t linear) {
    if (PcConfig().unmapRefused) return -1;
    for (auto it = mappings.begin(); it != mappings.end(); ++it) {
        if (it->linear == linear) {
            mappings.erase(it);
            return 0;
        }
    }
    return -1;
}

bool DosMemGet(uint32_t linear, uint32_t size, void* destination) {
    if (linear > kDosMemorySize || size > kDosMemorySize - linear) return false;
    if (size) std::memcpy(destination, dosMemory + linear, size);
    return true;
}

bool DosMemPut(uint32_t linear, uint32_t size, const void* source) {
    if (linear > kDosMemorySize || size > kDosMemorySize - linear) return false;
    if (size) std::memcpy(dosMemory + linear, source, size);
    return true;
}

void ResetDpmi() {
    std::memset(dosMemory, 0, sizeof dosMemory);
    dosBlocks.clear();
    nextSelector = 0x00A7;
    for (auto& c : callbacks) c = nullptr;
    mappings.clear();
}

}  // namespace machine
