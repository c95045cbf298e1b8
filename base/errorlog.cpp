#include "base/errorlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"

namespace {

logentry_t errorLog[ERRORLOG_ENTRIES];
// The mouse handler may append ("overflow!") between two service points of the main flow;
// an entry is filled completely before the count that publishes it is raised.
volatile int errorCount = 0;
volatile int droppedMaxLevel = 0;

const char* Prefix(errorlevel_t level) {
    switch (level) {
        case ERR_NOTE: return "        ";
        case ERR_WARNING: return "WARNING:";
        case ERR_FAILURE: return "FAILURE:";
        case ERR_FATAL: return "FATAL  :";
        default: return "UNKNOWN:";
    }
}

}  // namespace

void ReportError(errorlevel_t level, const char* module, const char* format, ...) {
    const int index = errorCount;
    if (index >= ERRORLOG_ENTRIES) {
        // A full log keeps its entries; a dropped fatal error must still end the run with
        // its status.
        if (level > droppedMaxLevel) droppedMaxLevel = level;
        return;
    }
    logentry_t& entry = errorLog[index];
    entry.level = level;
    std::snprintf(entry.module, sizeof entry.module, "%s", module ? module : "");
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(entry.message, sizeof entry.message, format, args);
        va_end(args);
    } else {
        entry.message[0] = 0;
    }
    errorCount = index + 1;
}

int MaxErrorLevel() {
    int level = droppedMaxLevel;
    for (int i = 0; i < errorCount; ++i) {
        if (errorLog[i].level > level) level = errorLog[i].level;
    }
    return level;
}

void PrintErrorLog() {
    char line[ERRORLOG_MODULE + ERRORLOG_MESSAGE + 40];
    if (MaxErrorLevel() != 0) {
        static const char header[] = "The following errors/warnings occured:\n";
        machine::ConsoleWrite(header, static_cast<int>(sizeof header - 1));
    }
    for (int i = 0; i < errorCount; ++i) {
        const logentry_t& e = errorLog[i];
        const int n = std::snprintf(line, sizeof line, "%s \"%s\" in module \"%s\"\n",
                                    Prefix(e.level), e.message, e.module);
        machine::ConsoleWrite(line, n < static_cast<int>(sizeof line) ? n : sizeof line - 1);
    }
}

int ErrorLogCount() { return errorCount; }

const logentry_t& ErrorLogEntry(int index) {
    static const logentry_t none{};
    if (index < 0 || index >= errorCount) return none;
    return errorLog[index];
}

void ResetErrorLog() {
    errorCount = 0;
    droppedMaxLevel = 0;
}
