// The processor's CPUID instruction.
#pragma once

#include <cstdint>

namespace machine {

struct cpuidregs_t {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// True when the ID flag (bit 21 of the flags register) can be toggled.
bool CpuidAvailable();
cpuidregs_t Cpuid(uint32_t leaf);

// For the simulated PC: answer CPUID as a processor of this vendor (12 characters), or as a
// processor without CPUID when vendor is null.
void StageCpuVendor(const char* vendor);
// Back to the host's own processor.
void StageRealCpu();

}  // namespace machine
