/*
 * Feeds entries to the program's single error log and checks what is stored, what is printed and
 * which highest level is remembered. The log is global state, so every test resets it before
 * reporting anything. Levels are tracked apart from the stored entries, which matters once the log
 * is full.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/errorlog.h"

namespace {

std::string PrintedLog() {
    testing::internal::CaptureStdout();
    PrintErrorLog();
    // Flushed while the capture is still on, so that buffered text ends up in the returned string.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

const char kHeader[] = "The following errors/warnings occured:\n";

TEST(ErrorLog, EmptyLogPrintsNothing) {
    ResetErrorLog();
    // An empty log has the same highest level as one holding only notes, namely 0.
    EXPECT_EQ(MaxErrorLevel(), ERR_NOTE);
    EXPECT_EQ(PrintedLog(), "");
}

TEST(ErrorLog, PrintsEveryLevelWithItsPrefixInOrder) {
    const struct {
        std::vector<errorlevel_t> levels;
        int max;
        // The header depends on the highest level being above 0: a log of notes alone prints its
        // lines without it.
        bool header;
    } cases[] = {
        {{ERR_NOTE, ERR_NOTE}, 0, false},
        {{ERR_WARNING, ERR_NOTE}, 1, true},
        {{ERR_NOTE, ERR_FAILURE, ERR_FATAL}, 3, true},
        {{static_cast<errorlevel_t>(7)}, 7, true},
        {{static_cast<errorlevel_t>(-4), ERR_NOTE}, 0, false},
    };
    for (const auto& c : cases) {
        ResetErrorLog();
        std::string expected = c.header ? kHeader : "";
        for (size_t i = 0; i < c.levels.size(); ++i) {
            // The index goes into the message, so entries printed out of order would not match.
            ReportError(c.levels[i], "mod", "message %d", static_cast<int>(i));
            // Levels outside the four named ones, such as 7 and -4, keep this prefix. A 7 still
            // raises the maximum, whereas -4 leaves it at 0. All prefixes are eight characters
            // wide, which lines up the messages.
            const char* prefix = "UNKNOWN:";
            switch (c.levels[i]) {
                case ERR_NOTE: prefix = "        "; break;
                case ERR_WARNING: prefix = "WARNING:"; break;
                case ERR_FAILURE: prefix = "FAILURE:"; break;
                case ERR_FATAL: prefix = "FATAL  :"; break;
            }
            expected += std::string(prefix) + " \"message " + std::to_string(i) +
                        "\" in module \"mod\"\n";
        }
        EXPECT_EQ(MaxErrorLevel(), c.max);
        EXPECT_EQ(PrintedLog(), expected);
    }
}

TEST(ErrorLog, FormatsLikePrintf) {
    ResetErrorLog();
    ReportError(ERR_FAILURE, "vesa_c::AddMode()", "returned %x", 0x24F);
    // The width in %04x pads 14f to 014f, while the plain %x above adds no zeros.
    ReportError(ERR_FAILURE, "vesa_c::vesa_c()", "vesa function 00h failed, result: ax==0x%04x",
                0x14F);
    ReportError(ERR_FAILURE, "LoadTGA(char*);", "unable to open %s", "mouse.tga");
    EXPECT_STREQ(ErrorLogEntry(0).message, "returned 24f");
    EXPECT_STREQ(ErrorLogEntry(1).message, "vesa function 00h failed, result: ax==0x014f");
    EXPECT_STREQ(ErrorLogEntry(2).message, "unable to open mouse.tga");
    EXPECT_STREQ(ErrorLogEntry(2).module, "LoadTGA(char*);");
}

TEST(ErrorLog, CutsLongTextsAndDropsEntriesPastTheHundredthButKeepsTheirLevel) {
    ResetErrorLog();
    const std::string longModule(40, 'm');
    const std::string longText(150, 't');
    // The cut applies to the formatted text: 29 of the 40 module characters and 99 of the 150
    // message characters remain.
    ReportError(ERR_WARNING, longModule.c_str(), "%s", longText.c_str());
    EXPECT_EQ(std::string(ErrorLogEntry(0).module), std::string(29, 'm'));
    EXPECT_EQ(std::string(ErrorLogEntry(0).message), std::string(99, 't'));

    // Entry 0 is already taken by the long warning, so 99 notes fill the log to exactly 100.
    for (int i = 1; i < 100; ++i) ReportError(ERR_NOTE, "main", "note %d", i);
    ASSERT_EQ(ErrorLogCount(), 100);
    ReportError(ERR_FATAL, "main", "the 101st");
    EXPECT_EQ(ErrorLogCount(), 100);
    // The last stored entry is still the old one: a full log drops the newcomer and does not
    // overwrite.
    EXPECT_STREQ(ErrorLogEntry(99).message, "note 99");
    // The run must still end with the fatal status although the entry found no room.
    EXPECT_EQ(MaxErrorLevel(), ERR_FATAL);
    // Clears the fatal level, which would otherwise stay behind for later tests in the same
    // process.
    ResetErrorLog();
}

}  // namespace
