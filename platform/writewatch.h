// Which pages of a region were written since it was last looked at, as the memory
// management unit knows it: the region's pages are made read-only, and the first store
// into one of them faults; the fault handler notes the page and lets the store through.
// The display card's memory is watched this way so that a still screen costs no
// comparisons, however often it is refreshed. Stores of the program never notice; a
// system call that would write into a read-only page fails instead of faulting, so
// whatever reads into the region first opens its range (WriteWatchOpen).
//
// Where pages cannot be protected (WebAssembly), stores go unseen and only what is declared
// through WriteWatchOpen counts: whatever writes the region says so first (the system
// calls, and the program's drawing through VideoMemoryWrite, platform/vga.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

// Whether pages can be protected here, so that stores into a watched region are seen by
// themselves; otherwise only declared writes are (WriteWatchOpen).
bool WriteWatchCanProtect();

// The size of the pages that are watched.
size_t WriteWatchPageSize();

// Watches bytes bytes from base (page-aligned) from now on, forgetting earlier writes;
// false when the region cannot be watched. Stores are seen where pages can be protected,
// unless seeStores is false (the browser's way, tried on a PC that could do better): then
// only declared writes are. The fault handler is installed the first time pages are
// protected; faults outside the region go to the handler that was there before.
bool WriteWatchStart(uint8_t* base, size_t bytes, bool seeStores = true);

// Stops watching: every page of the region can be written as before.
void WriteWatchStop();

// Whether a region is watched now.
bool WriteWatchActive();

// The watched pages written since the start or the last WriteWatchRestart: calls
// written(first, end) for each run of them, as byte offsets into the region. Returns
// whether any page was written.
template <class run_t>
bool WriteWatchRuns(run_t written);

// Watches the written pages again, now that their contents have been looked at.
void WriteWatchRestart();

// Something the watch may not see (a system call; where stores go unseen, any store) is
// about to write bytes bytes at address: the watched pages among them are noted as written
// and opened.
void WriteWatchOpen(const void* address, size_t bytes);

namespace writewatch {
// The written flag of each page of the region (nullptr when nothing is watched) and their count.
const volatile uint8_t* WrittenPages(size_t* pages);
}  // namespace writewatch

template <class run_t>
bool WriteWatchRuns(run_t written) {
    size_t pages = 0;
    const volatile uint8_t* flags = writewatch::WrittenPages(&pages);
    if (!flags) return false;
    const size_t page = WriteWatchPageSize();
    bool any = false;
    for (size_t i = 0; i < pages;) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < pages && flags[end]) ++end;
        written(i * page, end * page);
        any = true;
        i = end;
    }
    return any;
}

}  // namespace machine
