/*
 * Turns the processor's vendor string and the command tail into globals for the rest of the
 * program. ParseCommandLine fetches the tail, NormalizeSpaces squeezes its blanks in place, and
 * ParseOptionText walks the result with one offset. Bad options are logged as fatal, which main
 * then finds through the log's highest level. DetectCPU has to run before the parsing, because an
 * option may override cpuVendor.
 */
#include "base/options.h"

#include <climits>
#include <cstring>

#include "base/errorlog.h"
#include "platform/machine.h"

int32_t forcedBpp = -1;
int32_t noSound = 0;
uint8_t cpuVendor = 2;
int32_t posingSeconds = 3600;

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The keyword must be lower case, as only the text is folded. A text that ends early fails at its
// terminating zero, so nothing beyond it is read.
bool HasPrefix(const char* text, const char* keyword) {
    for (; *keyword; ++text, ++keyword) {
        if (Lower(*text) != *keyword) return false;
    }
    return true;
}

// An optional sign and the leading digits, as atoi reads them; 0 without digits. Values
// beyond 32 bits are held at the limit instead of overflowing.
int32_t Decimal(const char* text, int length) {
    int i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The limit is one above INT32_MAX so that -2147483648 still comes out exactly; a positive
        // value is cut once more below.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// Skips a keyword and one blank after it; returns the new offset.
int SkipKeyword(const char* text, int at, int keywordLength) {
    at += keywordLength;
    if (text[at] == ' ') ++at;
    return at;
}

// The value runs to the next blank or the end.
int ValueEnd(const char* text, int at) {
    while (text[at] && text[at] != ' ') ++at;
    return at;
}

}  // namespace

void ResetOptions() {
    forcedBpp = -1;
    noSound = 0;
    posingSeconds = 3600;
}

void DetectCPU() {
    char vendor[13] = {};
    // Leaf 0 returns the highest basic leaf in eax, so leaf 1 is asked for only if it exists.
    if (machine::CpuidAvailable() && machine::Cpuid(0).eax != 0) {
        if (machine::Cpuid(1).edx != 0) {
            const machine::cpuidregs_t r = machine::Cpuid(0);
            // The vendor string lies in ebx, edx, ecx, in that order; the array's thirteenth byte
            // stays zero and ends it.
            std::memcpy(vendor, &r.ebx, 4);
            std::memcpy(vendor + 4, &r.edx, 4);
            std::memcpy(vendor + 8, &r.ecx, 4);
        }
    }
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        cpuVendor = 0;
    } else if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        cpuVendor = 1;
    } else {
        cpuVendor = 2;
    }
}

// Works in place because w never passes r: "  -bpp   16 " becomes "-bpp 16".
char* NormalizeSpaces(char* text) {
    int r = 0;
    int w = 0;
    while (text[r] == ' ') ++r;
    for (; text[r]; ++r) {
        if (text[r] == ' ' && w > 0 && text[w - 1] == ' ') continue;
        text[w++] = text[r];
    }
    while (w > 0 && text[w - 1] == ' ') --w;
    text[w] = 0;
    return text;
}

int ParseOptionText(const char* text) {
    int at = 0;
    while (text[at]) {
        if (text[at] != '-' && text[at] != '/') {
            ++at;
            continue;
        }
        const char* rest = text + at + 1;
        if (HasPrefix(rest, "bpp")) {
            const int value = SkipKeyword(text, at + 1, 3);
            // For "-bpp 16 -nosound" the value starts at 5 and at becomes 7, so two characters are
            // converted and the walk resumes at the blank.
            at = ValueEnd(text, value);
            forcedBpp = Decimal(text + value, at - value);
            if (forcedBpp == 15 || forcedBpp == 16 || forcedBpp == 32) {
                ReportError(ERR_NOTE, "main", "bpp forced to %d", forcedBpp);
                continue;
            }
            ReportError(ERR_FATAL, "main", "bpp must be 15/16/32!");
            return at;
        }
        if (HasPrefix(rest, "nosound")) {
            noSound = 1;
            at = SkipKeyword(text, at + 1, 7);
            continue;
        }
        if (HasPrefix(rest, "amdrulez")) {
            cpuVendor = 0;
            at = SkipKeyword(text, at + 1, 8);
            continue;
        }
        if (HasPrefix(rest, "posing")) {
            const int value = SkipKeyword(text, at + 1, 6);
            at = ValueEnd(text, value);
            posingSeconds = Decimal(text + value, at - value);
            continue;
        }
        // Here at still points to the dash or slash of the unknown option, and that offset is
        // returned.
        ReportError(ERR_FATAL, "main", "unknown parameter");
        return at;
    }
    return at;
}

void ParseCommandLine() {
    char text[machine::kCommandTailMax + 1];
    machine::CommandTail(text, sizeof text);
    ParseOptionText(NormalizeSpaces(text));
}
