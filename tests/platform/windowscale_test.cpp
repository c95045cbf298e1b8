// The window's scale from KW3_SCALE: a whole number from 1 to 16, all of it, or a message
// and the largest scale that fits. Read with atoi, "3abc" was 3 and 2^32+2 was 2, silently.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

TEST(WindowScale, OnlyAWholeNumberInRangeIsTaken) {
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    std::ofstream(dir + "/script.txt") << "0.5 close\n";
    struct Case {
        const char* value;
        bool refused;
    };
    const Case cases[] = {
        {"1", false},
        {"16", false},
        {"3abc", true},
        {"4294967298", true},
        {"0", true},
        {"17", true},
        {"-2", true},
        {"2.5", true},
        {"big", true},
        {"''", false},  // empty: the default, as if unset
        {"99999999999999999999", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const runresult_t r = RunProgram(
            "timeout", std::string("60 '") + KW3REPORT_PATH + "' -nosound", dir,
            std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KW3_PLAYBACK=script.txt "
                        "KW3_SCALE=") +
                c.value);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const bool said =
            r.err.find(
                "kw3report: KW3_SCALE wants a whole number from 1 to 16; using the largest "
                "scale that fits\n") != std::string::npos;
        EXPECT_EQ(said, c.refused) << r.err;
    }
}

}  // namespace
