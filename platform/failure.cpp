/*
 * Holds two reports for the shutdown to take, the first ordinary failure and the first
 * out-of-memory one, in separate slots under one mutex. Reporting fills an empty slot and raises
 * the break; taking empties the slot, so that a later report can fill it. The out-of-memory path
 * first frees a block set aside earlier, then writes only to fixed storage.
 */
#include "platform/failure.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/service.h"

namespace machine {
namespace {

std::mutex lock;
bool failed = false;
std::string failedModule;
std::string failedMessage;

// Filled by static initialisers of other files, hence made on first use.
std::vector<void (*)()>& Completions() {
    static std::vector<void (*)()> completions;
    return completions;
}

// Plain malloc, not new: no constructor, and nothing the new handler could want back.
constexpr size_t kMemoryReserve = 1 << 20;
std::atomic<void*> reserve{nullptr};

// Fixed room: reporting must not allocate.
std::atomic<bool> outOfMemory{false};
char outOfMemoryModule[32];

}  // namespace

void AddSurroundingsCompletion(void (*complete)()) {
    if (complete) Completions().push_back(complete);
}

void CompleteSurroundings() {
    // Runs in order of registration and without the lock, so a completion may itself report a
    // failure. It must not register another: push_back could invalidate this loop's iterators.
    for (void (*complete)() : Completions()) complete();
}

void SurroundingsFailed(const char* module, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    {
        std::lock_guard<std::mutex> guard(lock);
        // Later failures are dropped, and raise no break, until the first is taken.
        if (failed) return;
        failed = true;
        failedModule = module ? module : "";
        failedMessage = text;
    }
    RaiseBreak();
}

bool TakeSurroundingsFailure(char* module, int moduleSize, char* message, int messageSize) {
    std::lock_guard<std::mutex> guard(lock);
    if (!failed) return false;
    failed = false;
    if (module && moduleSize > 0)
        std::snprintf(module, static_cast<size_t>(moduleSize), "%s", failedModule.c_str());
    if (message && messageSize > 0)
        std::snprintf(message, static_cast<size_t>(messageSize), "%s", failedMessage.c_str());
    return true;
}

void KeepMemoryReserve() {
    if (!reserve.load()) {
        void* block = std::malloc(kMemoryReserve);
        void* none = nullptr;
        // When two threads get here together, the loser frees its own block.
        if (block && !reserve.compare_exchange_strong(none, block)) std::free(block);
    }
}

void OutOfMemory(const char* module) {
    // The exchange hands the block to one caller only; a second report frees null, which does
    // nothing.
    std::free(reserve.exchange(nullptr));
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!outOfMemory.load()) {
            std::snprintf(outOfMemoryModule, sizeof outOfMemoryModule, "%s", module ? module : "");
            outOfMemory.store(true);
        }
    }
    // Unlike a repeated ordinary failure, a repeated report raises the break again.
    RaiseBreak();
}

bool MemoryRanOut() {
    return outOfMemory.load();
}

bool TakeOutOfMemory(char* module, int moduleSize) {
    std::lock_guard<std::mutex> guard(lock);
    if (!outOfMemory.exchange(false)) return false;
    if (module && moduleSize > 0)
        std::snprintf(module, static_cast<size_t>(moduleSize), "%s", outOfMemoryModule);
    return true;
}

}  // namespace machine
