/*
 * Answers CPUID queries from the host processor or from a staged one, as chosen by a file-wide
 * mode that the two Stage functions set and both queries read.
 */
#include "platform/cpu.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define KW3_HAVE_CPUID 1
#endif

namespace machine {
namespace {

enum class cpumode_t { real, staged, absent };
cpumode_t mode = cpumode_t::real;
char stagedVendor[13] = {};

// Needs four readable bytes. On little-endian x86 the first character lands in the low byte, so
// "Genu" gives 0x756E6547.
uint32_t Word(const char* text) {
    uint32_t w = 0;
    std::memcpy(&w, text, 4);
    return w;
}

}  // namespace

void StageCpuVendor(const char* vendor) {
    if (!vendor) {
        mode = cpumode_t::absent;
        return;
    }
    mode = cpumode_t::staged;
    // Blanks go in first, so a shorter vendor is padded to 12 characters; a longer one is cut.
    std::memset(stagedVendor, ' ', 12);
    std::memcpy(stagedVendor, vendor, std::min<size_t>(12, std::strlen(vendor)));
}

void StageRealCpu() { mode = cpumode_t::real; }

bool CpuidAvailable() {
    switch (mode) {
        case cpumode_t::absent: return false;
        case cpumode_t::staged: return true;
        case cpumode_t::real: break;
    }
#ifdef KW3_HAVE_CPUID
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

cpuidregs_t Cpuid(uint32_t leaf) {
    cpuidregs_t r;
    if (mode == cpumode_t::absent) return r;
    if (mode == cpumode_t::staged) {
        if (leaf == 0) {
            // Leaf 1 is the highest one staged; leaves above it return all zeros.
            r.eax = 1;
            r.ebx = Word(stagedVendor);
            r.edx = Word(stagedVendor + 4);
            r.ecx = Word(stagedVendor + 8);
        } else if (leaf == 1) {
            r.eax = 0x0633;  // family 6
            r.edx = 0x0383FBFF;
        }
        return r;
    }
#ifdef KW3_HAVE_CPUID
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

}  // namespace machine
