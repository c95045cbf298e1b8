/*
 * Takes in keys, mouse moves, buttons and close requests, and can replay them from a timed text
 * script or write them to a recording. A script is read whole, parsed line by line into one list
 * in time order, and PlayInputScript hands over what is due through the same Input functions that
 * live input can use. Those functions first add the event to an open recording, then note the
 * input and pass it on, so a replayed run can itself be recorded. ResetInput sets the zero of time
 * for both directions and drops script and recording, so it has to come before loading or
 * recording.
 */
#include "platform/inputscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/failure.h"
#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"
#include "platform/mousedrv.h"
#include "platform/service.h"

namespace machine {
namespace {

enum class verb_t { key, move, down, up, close };

// time_ns counts from scriptStart_ns. a is the key for key and the button index for down and up; a
// move holds its column in a and its row in b; close uses neither.
struct scriptevent_t {
    int64_t time_ns;
    verb_t verb;
    int a, b;
};

// Kept in time order; the entries before nextEvent have been played.
std::vector<scriptevent_t> script;
size_t nextEvent = 0;
int64_t scriptStart_ns = 0;
int64_t lastInput_ns = 0;
FILE* record = nullptr;
std::string recordPath;

// More than hours of input at the host's fastest mouse; a bigger file is no script (a
// device such as /dev/zero would fill the memory).
constexpr size_t kMaxScriptBytes = size_t{64} << 20;

// A button's index here is the number InputButton takes; recorder and parser share these words.
constexpr const char* kButtons[] = {"left", "right", "middle"};

bool ParseInt(const std::string& word, int lo, int hi, int* out) {
    // Nine characters at most keep the value well inside an int, so strtol cannot overflow. The
    // empty word needs its own test, as it would otherwise pass as 0.
    if (word.empty() || word.size() > 9) return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (*end || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

int ParseButton(const std::string& word) {
    for (int i = 0; i < 3; ++i) {
        if (word == kButtons[i]) return i;
    }
    return -1;
}

// The recording cannot be written (a full disk): the run must not pass for one that was
// recorded. Said once; nothing more is written.
void RecordingFailed(int err) {
    // The caller passes errno in because closing the file may change it.
    std::fclose(record);
    record = nullptr;
    SurroundingsFailed("KW3_RECORD", "writing %s failed: %s", recordPath.c_str(),
                       std::strerror(err));
}

// Each event is flushed at once, so a failure is seen while the run can still report it.
void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = std::vfprintf(record, format, args) >= 0 && std::fflush(record) == 0;
    va_end(args);
    if (!ok) RecordingFailed(errno);
}

// Input is stamped with the time of the service point that took it in.
void Record(const char* event) {
    if (!record) return;
    // Cut to whole milliseconds: 1234567890 ns is written as 1.234.
    const int64_t t = lastInput_ns - scriptStart_ns;
    Write("%lld.%03lld %s\n", static_cast<long long>(t / 1'000'000'000),
          static_cast<long long>(t / 1'000'000 % 1000), event);
}

// The whole file, or false with a message for the log. A FIFO is read until its writer
// closes it; a folder or anything larger than a script can be is refused.
bool ReadScript(const char* path, std::string& text) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SurroundingsFailed("KW3_PLAYBACK", "cannot read the input script %s: %s", path,
                           std::strerror(errno));
        return false;
    }
    struct stat st {};
    // Opening a folder for reading succeeds, so it has to be told apart here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SurroundingsFailed("KW3_PLAYBACK", "the input script %s is a folder", path);
        return false;
    }
    text.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            SurroundingsFailed("KW3_PLAYBACK", "cannot read the input script %s: %s", path,
                               std::strerror(err));
            return false;
        }
        if (n == 0) break;
        // Counted as the data arrives, since a FIFO or device has no length to ask for beforehand.
        if (text.size() + static_cast<size_t>(n) > kMaxScriptBytes) {
            ::close(fd);
            SurroundingsFailed("KW3_PLAYBACK",
                               "the input script %s is larger than %zu MB, the most a script "
                               "may hold",
                               path, kMaxScriptBytes >> 20);
            return false;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace

// A known key name wins over a number; -1 when the word is neither.
int ParseKey(const std::string& word) {
    if (const int key = KeyByName(word); key >= 0) return key;
    int code = 0;
    return ParseInt(word, 0, 255, &code) ? code : -1;
}

void InputKey(int key) {
    if (record) {
        char text[32];
        const char* name = KeyName(key);
        if (name) {
            std::snprintf(text, sizeof text, "key %s", name);
        } else {
            std::snprintf(text, sizeof text, "key %d", key & 0xFF);
        }
        // An extended key without a name is replayed as the two codes it arrives as.
        if (!name && (key & KEY_EXTENDED)) Record("key 0");
        // Both lines of such a pair carry the same time; the parser's stable sorting keeps the 0
        // first. If writing the first fails, record is null and this call does nothing.
        Record(text);
    }
    NoteInput();
    if (key & KEY_EXTENDED) {
        PushExtendedKey(static_cast<uint8_t>(key));
    } else {
        PushKey(static_cast<uint8_t>(key));
    }
}

void InputMove(int x, int y) {
    if (record) {
        char text[40];
        std::snprintf(text, sizeof text, "move %d %d", x, y);
        Record(text);
    }
    NoteInput();
    MouseHostMove(x, y);
}

void InputButton(int button, bool down) {
    // Also keeps the index into kButtons within range.
    if (button < 0 || button > 2) return;
    if (record) {
        char text[16];
        std::snprintf(text, sizeof text, "%s %s", down ? "down" : "up", kButtons[button]);
        Record(text);
    }
    NoteInput();
    MouseHostButton(button, down);
}

void InputClose() {
    Record("close");
    NoteInput();
    RaiseBreak();
}

// Returns the number of lines refused; each is reported with its line number and the good ones are
// still used.
int ParseInputScript(const std::string& text, const char* name) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int errors = 0;
    std::vector<scriptevent_t> events;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        const char* problem = nullptr;
        // close is the preset verb, which is why its branch below only checks for extra words.
        scriptevent_t e{0, verb_t::close, 0, 0};
        char* end = nullptr;
        const double seconds = std::strtod(w[0].c_str(), &end);
        // *end refuses trailing text such as 1.5s. The upper limit of 1e6 s gives 1e15 ns, which
        // fits the 64-bit time.
        if (*end || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6) {
            problem = "the line does not begin with a time in seconds";
        } else if (w.size() < 2) {
            problem = "a time without an event";
        } else {
            e.time_ns = std::llround(seconds * 1e9);
            const std::string& verb = w[1];
            const size_t args = w.size() - 2;
            if (verb == "key") {
                e.verb = verb_t::key;
                // The count is tested first, so w[2] is read only when it exists.
                if (args != 1 || (e.a = ParseKey(w[2])) < 0) {
                    problem = "key wants one key name or a DOS code 0-255";
                }
            } else if (verb == "move") {
                e.verb = verb_t::move;
                if (args != 2 || !ParseInt(w[2], -32768, 32767, &e.a) ||
                    !ParseInt(w[3], -32768, 32767, &e.b)) {
                    problem = "move wants a column and a row";
                }
            } else if (verb == "down" || verb == "up") {
                e.verb = verb == "down" ? verb_t::down : verb_t::up;
                if (args != 1 || (e.a = ParseButton(w[2])) < 0) {
                    problem = "down and up want a button: left, right or middle";
                }
            } else if (verb == "close") {
                if (args != 0) problem = "close takes nothing after it";
            } else {
                problem = "unknown event (key, move, down, up or close)";
            }
        }
        if (problem) {
            std::fprintf(stderr, "kw3: %s:%d: %s; line ignored\n", name, number, problem);
            ++errors;
            continue;
        }
        events.push_back(e);
    }
    std::stable_sort(
        events.begin(), events.end(),
        [](const scriptevent_t& a, const scriptevent_t& b) { return a.time_ns < b.time_ns; });
    // Events not yet played stay; the new ones join them in time order.
    script.erase(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(nextEvent));
    nextEvent = 0;
    script.insert(script.end(), events.begin(), events.end());
    // Being stable, this plays waiting events before new ones of the same time, and lines of equal
    // time in their written order.
    std::stable_sort(
        script.begin(), script.end(),
        [](const scriptevent_t& a, const scriptevent_t& b) { return a.time_ns < b.time_ns; });
    return errors;
}

// False only when the file cannot be read; refused lines still give true and are counted in
// errors, which may be null.
bool LoadInputScript(const char* path, int* errors) {
    std::string text;
    if (!ReadScript(path, text)) return false;
    const int n = ParseInputScript(text, path);
    if (errors) *errors = n;
    return true;
}

void PlayInputScript(int64_t now_ns) {
    // Set before anything plays, so events are recorded at the time of this call. With the start
    // at 10 s, an event for 2.0 played at 12.5 s is recorded as 2.500.
    lastInput_ns = now_ns;
    while (nextEvent < script.size() && script[nextEvent].time_ns <= now_ns - scriptStart_ns) {
        // Copied and counted as played before it is carried out, so nothing here refers into the
        // list meanwhile.
        const scriptevent_t e = script[nextEvent++];
        switch (e.verb) {
            case verb_t::key: InputKey(e.a); break;
            case verb_t::move: InputMove(e.a, e.b); break;
            case verb_t::down: InputButton(e.a, true); break;
            case verb_t::up: InputButton(e.a, false); break;
            case verb_t::close: InputClose(); break;
        }
    }
}

bool InputScriptPending() {
    return nextEvent < script.size();
}

bool StartRecording(const char* path) {
    StopRecording();
    record = std::fopen(path, "w");
    if (!record) {
        SurroundingsFailed("KW3_RECORD", "cannot record input to %s: %s", path,
                           std::strerror(errno));
        return false;
    }
    recordPath = path;
    Write("# KW3 Report input, seconds since the start\n");
    // Writing the heading may already have failed and cleared record. The heading starts with #,
    // so the parser skips it.
    return record != nullptr;
}

void StopRecording() {
    // Closing can still report a write error, so its result counts too.
    if (record && std::fclose(record) != 0) {
        const int err = errno;
        record = nullptr;
        SurroundingsFailed("KW3_RECORD", "writing %s failed: %s", recordPath.c_str(),
                           std::strerror(err));
    }
    record = nullptr;
}

void ResetInput(int64_t start_ns) {
    script.clear();
    nextEvent = 0;
    scriptStart_ns = start_ns;
    lastInput_ns = start_ns;
    StopRecording();
}

}  // namespace machine
