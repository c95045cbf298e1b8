// The one log of notes, warnings, failures and fatal errors of a run. Nothing is printed
// while the show runs; the log is printed once, at exit, and its highest level becomes the
// exit status.
#pragma once

#include <cstdint>

inline constexpr int ERRORLOG_ENTRIES = 100;
inline constexpr int ERRORLOG_MODULE = 30;
inline constexpr int ERRORLOG_MESSAGE = 100;

// A log entry's level, named after the label the printed log gives it. The highest level
// logged is the exit status, so the values are fixed.
enum errorlevel_t : int32_t {
    ERR_NOTE = 0,     // a remark, printed without a label
    ERR_WARNING = 1,  // something was missing or replaced
    ERR_FAILURE = 2,  // a part failed
    ERR_FATAL = 3,
};

struct logentry_t {
    errorlevel_t level;
    char module[ERRORLOG_MODULE];
    char message[ERRORLOG_MESSAGE];
};

// Appends one entry: the module name is copied (cut at 29 characters), the message is
// formatted printf-style (cut at 99 characters). Entries past the hundredth are dropped,
// but their level still counts for MaxErrorLevel.
void ReportError(errorlevel_t level, const char* module, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

int MaxErrorLevel();
void PrintErrorLog();

// For tests: the recorded entries, and a way to start over.
int ErrorLogCount();
const logentry_t& ErrorLogEntry(int index);
void ResetErrorLog();
