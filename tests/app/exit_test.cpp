/*
 * Starts the simulator program with different command lines in a temporary folder made for each
 * test, then compares its exit status and printed text. The expected output is built as one
 * string: the log header, the log entries and the opening of the exit text. A stray or missing
 * line anywhere before the exit text therefore fails the prefix check. In these runs status 2 goes
 * with a start-up that fails at the cursor picture and status 3 with a rejected command line.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

bool StartsWith(const std::string& s, const std::string& p) {
    // A text shorter than the prefix just compares unequal, because compare clips the count to
    // what is there.
    return s.compare(0, p.size(), p) == 0;
}
bool EndsWith(const std::string& s, const std::string& p) {
    // The size test must come first: for a shorter text the subtraction would wrap to a huge
    // position and compare would throw.
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

const char kExitStart[] = "VORN-KW3-REPORT 1.2\n";
const char kExitEnd[] = "have a nice, healthy dos.\n";

class Sim : public testing::Test {
  protected:
    void SetUp() override { dir = MakeTempDir("exit"); }
    void TearDown() override { RemoveTestFolder(dir); }
    runresult_t Run(const std::string& args) { return RunProgram(KW3SIM_PATH, args, dir); }
    std::string dir;
};

// The run's folder is the only one looked in: the tests' environment names no data folder.
std::string NoArchives(const std::string& dir) {
    // The folder appears in the log exactly as Run passed it, so the caller must hand in the
    // fixture's own dir.
    return "WARNING: \"kw3.pak is missing or corrupted!\" in module \"main\"\n"
           "WARNING: \"kw3.paq is missing or corrupted!\" in module \"main\"\n"
           "         \"archives looked for in " +
           dir +
           "\" in module \"main\"\n"
           "FAILURE: \"unable to open mouse.tga\" in module \"LoadTGA(char*);\"\n"
           "         \"mouse tga load failed!\" in module \"main\"\n";
}

TEST_F(Sim, WithNothingBesideItStopsAtTheCursorPicture) {
    const runresult_t r = Run("");
    EXPECT_EQ(r.status, 2);
    const std::string log =
        std::string("The following errors/warnings occured:\n") + NoArchives(dir);
    EXPECT_TRUE(StartsWith(r.out, log + kExitStart)) << r.out;
    EXPECT_TRUE(EndsWith(r.out, kExitEnd)) << r.out;
    // The leading line break ties the scene text to the start of a line, and the next line must
    // open with a quotation mark.
    EXPECT_NE(r.out.find("\nscene '99:\n\""), std::string::npos) << r.out;
}

TEST_F(Sim, FatalCommandLinesAbortBeforeTheDisplay) {
    // A -bpp with no number after it is refused like a wrong depth.
    const struct {
        const char* args;
        const char* fatal;
    } cases[] = {
        {"-x", "FATAL  : \"unknown parameter\" in module \"main\"\n"},
        {"-nosound -bpp", "FATAL  : \"bpp must be 15/16/32!\" in module \"main\"\n"},
    };
    for (const auto& c : cases) {
        const runresult_t r = Run(c.args);
        EXPECT_EQ(r.status, 3) << c.args;
        const std::string log = std::string("The following errors/warnings occured:\n") + c.fatal +
                                "         \"aborting!\" in module \"main\"\n";
        EXPECT_TRUE(StartsWith(r.out, log + kExitStart)) << r.out;
        EXPECT_TRUE(EndsWith(r.out, kExitEnd)) << r.out;
        // No archive was looked at: the chain never started.
        EXPECT_EQ(r.out.find("kw3.pak"), std::string::npos) << r.out;
    }
}

TEST_F(Sim, NotesKeepTheirPlaceInTheLog) {
    const runresult_t r = Run("-bpp 32");
    EXPECT_EQ(r.status, 2);
    // The option's note comes before the archive warnings because the command line is read before
    // the archives are looked for.
    const std::string log = std::string("The following errors/warnings occured:\n") +
                            "         \"bpp forced to 32\" in module \"main\"\n" + NoArchives(dir);
    EXPECT_TRUE(StartsWith(r.out, log + kExitStart)) << r.out;
}

}  // namespace
