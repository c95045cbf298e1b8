#include "platform/failure.h"

#include <cstdarg>
#include <cstdio>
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

}  // namespace

void AddSurroundingsCompletion(void (*complete)()) {
    if (complete) Completions().push_back(complete);
}

void CompleteSurroundings() {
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

}  // namespace machine
