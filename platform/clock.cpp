#include "platform/clock.h"

#include "platform/host.h"
#include "platform/service.h"

namespace machine {

uint32_t CoarseClock() {
    ServicePoint();
    return static_cast<uint32_t>(host::Now_ns() / 10'000'000);
}

uint64_t FineCounter() {
    ServicePoint();
    const auto ns = static_cast<unsigned __int128>(host::Now_ns());
    return static_cast<uint64_t>(ns * kPitHz / 1'000'000'000u);
}

}  // namespace machine
