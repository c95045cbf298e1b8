// The one log of notes, warnings, failures and fatal errors of a run. Nothing is printed
// while the show runs; the log is printed once, at exit, and its highest level becomes the
// exit status.
#pragma once

#include <cstdint>

inline constexpr int ERRORLOG_ENTRIES = 100;
inline constexpr int ERRORLOG_MODULE = 30;
inline constexpr int ERRORLOG_MESSAGE = 100;

struct logentry_t {
    int32_t level;
    char module[ERRORLOG_MODULE];
    char message[ERRORLOG_MESSAGE];
};

// Appends one entry: the module name is copied (cut at 29 characters), the message is
// formatted printf-style (cut at 99 characters). Entries past the hundredth are dropped,
// but their level still counts for MaxErrorLevel.
void ReportError(int level, const char* module, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

int MaxErrorLevel();
void PrintErrorLog();

// For tests: the recorded entries, and a way to start over.
int ErrorLogCount();
const logentry_t& ErrorLogEntry(int index);
void ResetErrorLog();
