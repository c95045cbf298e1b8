#include "platform/writewatch.h"

#include <atomic>

namespace machine {
namespace {

// Enough for the display card's 16 MB in 4 KB pages.
constexpr size_t kMaxPages = 4096;

// Shared with the fault handler, which may only read these and write the flags.
volatile uint8_t written[kMaxPages];
std::atomic<uintptr_t> regionBase{0};
std::atomic<size_t> regionPages{0};
static_assert(std::atomic<uintptr_t>::is_always_lock_free &&
              std::atomic<size_t>::is_always_lock_free);

bool protectedPages = false;  // the watched region's pages are read-only between looks

}  // namespace
}  // namespace machine

#if defined(__EMSCRIPTEN__)

namespace machine {
namespace {

// WebAssembly's memory has no pages to protect: only declared writes are seen.
size_t PageSize() {
    return 4096;
}
bool CanProtect() {
    return false;
}
bool Install() {
    return false;
}
bool Protect(size_t, size_t, bool) {
    return false;
}

}  // namespace
}  // namespace machine

#else

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace machine {
namespace {

size_t pageSize = 0;
bool installed = false;
struct sigaction previousSegv = {}, previousBus = {};

size_t PageSize() {
    if (!pageSize) pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return pageSize;
}

// A fault that is none of ours goes where it went before the watch was installed; the
// default action is put back, so that the store faults again and ends the process as it
// would have.
void Chain(int sig, siginfo_t* info, void* context) {
    const struct sigaction& previous = sig == SIGBUS ? previousBus : previousSegv;
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(sig, info, context);
    } else if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(sig, &fallback, nullptr);
    } else {
        previous.sa_handler(sig);
    }
}

// Async-signal-safe: atomics, a flag store and mprotect.
void OnFault(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t base = regionBase.load(std::memory_order_relaxed);
    const size_t pages = regionPages.load(std::memory_order_relaxed);
    if (base && at >= base && at - base < pages * pageSize) {
        const size_t page = (at - base) / pageSize;
        written[page] = 1;
        if (mprotect(reinterpret_cast<void*>(base + page * pageSize), pageSize,
                     PROT_READ | PROT_WRITE) == 0) {
            errno = savedErrno;
            return;
        }
    }
    errno = savedErrno;
    Chain(sig, info, context);
}

bool Install() {
    if (installed) return true;
    struct sigaction action = {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, &previousSegv) != 0) return false;
    // Some systems report a store into a read-only page as a bus error.
    if (sigaction(SIGBUS, &action, &previousBus) != 0) {
        sigaction(SIGSEGV, &previousSegv, nullptr);
        return false;
    }
    installed = true;
    return true;
}

bool CanProtect() {
    return true;
}

// Pages [first, end) of the region: read-only, or writable again.
bool Protect(size_t first, size_t end, bool readOnly) {
    const uintptr_t base = regionBase.load(std::memory_order_relaxed);
    return base && end > first &&
           mprotect(reinterpret_cast<void*>(base + first * PageSize()), (end - first) * PageSize(),
                    readOnly ? PROT_READ : PROT_READ | PROT_WRITE) == 0;
}

}  // namespace
}  // namespace machine

#endif

namespace machine {

bool WriteWatchCanProtect() {
    return CanProtect();
}

size_t WriteWatchPageSize() {
    return PageSize();
}

bool WriteWatchStart(uint8_t* base, size_t bytes, bool seeStores) {
    WriteWatchStop();
    const size_t page = PageSize();
    const auto at = reinterpret_cast<uintptr_t>(base);
    const size_t pages = (bytes + page - 1) / page;
    if (!base || !bytes || at % page != 0 || pages > kMaxPages) return false;
    const bool protect = seeStores && CanProtect();
    if (protect && !Install()) return false;
    for (size_t i = 0; i < pages; ++i) written[i] = 0;
    regionPages.store(pages, std::memory_order_relaxed);
    regionBase.store(at, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (protect && !Protect(0, pages, true)) {
        regionBase.store(0, std::memory_order_relaxed);
        regionPages.store(0, std::memory_order_relaxed);
        return false;
    }
    protectedPages = protect;
    return true;
}

void WriteWatchStop() {
    if (protectedPages) Protect(0, regionPages.load(std::memory_order_relaxed), false);
    protectedPages = false;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    regionBase.store(0, std::memory_order_relaxed);
    regionPages.store(0, std::memory_order_relaxed);
}

bool WriteWatchActive() {
    return regionBase.load(std::memory_order_relaxed) != 0;
}

void WriteWatchRestart() {
    const size_t pages = regionPages.load(std::memory_order_relaxed);
    for (size_t i = 0; i < pages; ++i) written[i] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (protectedPages) Protect(0, pages, true);
}

void WriteWatchOpen(const void* address, size_t bytes) {
    const uintptr_t base = regionBase.load(std::memory_order_relaxed);
    const size_t pages = regionPages.load(std::memory_order_relaxed);
    if (!base || !bytes) return;
    const size_t page = PageSize();
    const auto from = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = from + bytes < from ? UINTPTR_MAX : from + bytes;
    const uintptr_t limit = base + pages * page;
    if (end <= base || from >= limit) return;
    const size_t first = (from < base ? 0 : (from - base) / page);
    const size_t last = ((end > limit ? limit : end) - base - 1) / page;
    for (size_t i = first; i <= last; ++i) written[i] = 1;
    if (protectedPages) Protect(first, last + 1, false);
}

const volatile uint8_t* writewatch::WrittenPages(size_t* pages) {
    *pages = regionPages.load(std::memory_order_relaxed);
    return regionBase.load(std::memory_order_relaxed) ? written : nullptr;
}

}  // namespace machine
