#include "base/timebase.h"

#include <limits>

#include "platform/machine.h"

int32_t fineTimeUsers = 0;

namespace {

// The coarse clock counts hundredths; 655 units per hundredth makes 65500 a second, a
// little short of 65536, as the original run-time clock did.
int32_t CoarseTime() { return static_cast<int32_t>(machine::CoarseClock() * 655u); }

// The sound kit's timer: the interval timer's input clock scaled by 3600/65536, about 65543
// units a second.
int32_t FineTime() { return ims::Timer(); }

}  // namespace

int32_t GetTime() { return fineTimeUsers > 0 ? FineTime() : CoarseTime(); }

int32_t ElapsedScaledAt(int32_t now, int32_t start, int32_t rate) {
    // The difference wraps as the 32-bit clock does, so an interval across the wrap is
    // still right; the product needs at most 62 bits.
    const auto diff = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
    const int64_t scaled = static_cast<int64_t>(diff) * rate / 65536;
    if (scaled > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (scaled < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

int32_t ElapsedScaled(int32_t start, int32_t rate) {
    return ElapsedScaledAt(GetTime(), start, rate);
}
