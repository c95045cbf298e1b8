/*
 * Runs command-line texts through blank normalising and option parsing, then checks the option
 * globals, the log and the position where reading stopped. Processor detection is tested here too,
 * because it sets the same cpuVendor that the -amdrulez option changes. Options, log and vendor
 * are globals, so each parsing case sets all three to a known state first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "base/options.h"
#include "platform/cpu.h"

namespace {

struct entry_t {
    errorlevel_t level;
    std::string message;
};

// Takes a snapshot of the log with the messages copied into strings, and checks on the way that
// each entry names "main" as its module.
std::vector<entry_t> LogEntries() {
    std::vector<entry_t> entries;
    for (int i = 0; i < ErrorLogCount(); ++i) {
        const logentry_t& e = ErrorLogEntry(i);
        EXPECT_STREQ(e.module, "main");
        entries.push_back({e.level, e.message});
    }
    return entries;
}

struct tailcase_t {
    const char* tail;
    // -1 means no depth was forced. A refused number is still stored, as the 24 in one row shows.
    int32_t bpp;
    int32_t nosound;
    int32_t posing;
    // The test starts from 2, so a 0 here shows that -amdrulez took effect.
    int vendor;
    std::vector<entry_t> log;
    const char* stoppedAt;  // what is left of the normalised text where reading ended
};

// Options may start with a dash or a slash, in either case, and may follow each other without a
// blank. A fatal entry ends the reading: after "-bpp 24" the text " -nosound" is left over and
// sound stays on, and an unknown option is left standing from its dash. A stray word is skipped
// without an entry. Seconds that don't fit are held at the 32-bit limits, and a missing number
// counts as 0. The lowest limit is written as a subtraction because 2147483648 does not fit an
// int.
const tailcase_t kTails[] = {
    {"", -1, 0, 3600, 2, {}, ""},
    {"-BPP 16", 16, 0, 3600, 2, {{ERR_NOTE, "bpp forced to 16"}}, ""},
    {"/bpp16", 16, 0, 3600, 2, {{ERR_NOTE, "bpp forced to 16"}}, ""},
    {"-bpp  16", 16, 0, 3600, 2, {{ERR_NOTE, "bpp forced to 16"}}, ""},
    {"  -bpp 32   -bpp 15  ", 15, 0, 3600, 2, {{ERR_NOTE, "bpp forced to 32"}, {ERR_NOTE, "bpp forced to 15"}}, ""},
    {"-bpp", 0, 0, 3600, 2, {{ERR_FATAL, "bpp must be 15/16/32!"}}, ""},
    {"-bpp 24 -nosound", 24, 0, 3600, 2, {{ERR_FATAL, "bpp must be 15/16/32!"}}, " -nosound"},
    {"-bpp16-nosound", 16, 0, 3600, 2, {{ERR_NOTE, "bpp forced to 16"}}, ""},
    {"-nosound-posing 5", -1, 1, 5, 2, {}, ""},
    {"-x", -1, 0, 3600, 2, {{ERR_FATAL, "unknown parameter"}}, "-x"},
    {"-help -nosound", -1, 0, 3600, 2, {{ERR_FATAL, "unknown parameter"}}, "-help -nosound"},
    {"-", -1, 0, 3600, 2, {{ERR_FATAL, "unknown parameter"}}, "-"},
    {"stray -nosound", -1, 1, 3600, 2, {}, ""},
    {"-NoSound\t/amdrulez", -1, 1, 3600, 0, {}, ""},
    {"-posing 0", -1, 0, 0, 2, {}, ""},
    {"-posing -3", -1, 0, -3, 2, {}, ""},
    {"-posing", -1, 0, 0, 2, {}, ""},
    {"-posing 99999999999", -1, 0, 2147483647, 2, {}, ""},
    {"-posing -99999999999", -1, 0, -2147483647 - 1, 2, {}, ""},
    {"-amdrulez -bpp 15", 15, 0, 3600, 0, {{ERR_NOTE, "bpp forced to 15"}}, ""},
};

void PrintTo(const tailcase_t& c, std::ostream* os) { *os << '"' << c.tail << '"'; }

class CommandTail : public testing::TestWithParam<tailcase_t> {};

TEST_P(CommandTail, SetsOptionsAndLogsAndStopsWhereItShould) {
    const tailcase_t& c = GetParam();
    ResetOptions();
    ResetErrorLog();
    cpuVendor = 2;
    // A writable copy, since the table's texts are constants and the normalising changes its
    // argument.
    char text[1025];
    std::snprintf(text, sizeof text, "%s", c.tail);
    // Must precede the parsing, because the stop position counts characters of the normalised
    // text.
    NormalizeSpaces(text);
    const int stop = ParseOptionText(text);

    EXPECT_EQ(forcedBpp, c.bpp);
    EXPECT_EQ(noSound, c.nosound);
    EXPECT_EQ(posingSeconds, c.posing);
    EXPECT_EQ(cpuVendor, c.vendor);
    const auto log = LogEntries();
    // The sizes have to agree before the loop may index both lists.
    ASSERT_EQ(log.size(), c.log.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].level, c.log[i].level);
        EXPECT_EQ(log[i].message, c.log[i].message);
    }
    // Both bounds are checked before the position is added to the text, so a bad result can't lead
    // to a read outside it.
    ASSERT_GE(stop, 0);
    ASSERT_LE(stop, static_cast<int>(std::strlen(text)));
    EXPECT_STREQ(text + stop, c.stoppedAt);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandTail, testing::ValuesIn(kTails));

// Only blanks are merged or trimmed. Tabs stay as they are, and a blank next to a tab is kept even
// near the end of the text.
TEST(NormalizeSpaces, KeepsOneBlankBetweenWordsAndNoneAtTheEnds) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},       {"   ", ""},          {"a", "a"},          {"  a  b   c  ", "a b c"},
        {"a b", "a b"}, {"a\t\tb", "a\t\tb"}, {"\t a \t", "\t a \t"},
    };
    for (const auto& c : cases) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.in);
        EXPECT_STREQ(NormalizeSpaces(text), c.out) << '"' << c.in << '"';
    }
}

TEST(DetectCPU, MapsTheVendorText) {
    // A null vendor stages a processor without CPUID, which gives 2 just as a vendor other than
    // the first two does.
    const struct {
        const char* vendor;
        int expected;
    } cases[] = {
        {"GenuineIntel", 0}, {"AuthenticAMD", 1}, {"CyrixInstead", 2}, {nullptr, 2},
    };
    for (const auto& c : cases) {
        machine::StageCpuVendor(c.vendor);
        DetectCPU();
        EXPECT_EQ(cpuVendor, c.expected) << (c.vendor ? c.vendor : "no CPUID");
    }
    // Ends the staging, so that later tests see the real processor again.
    machine::StageRealCpu();
}

}  // namespace
