// Whole runs of kw3sim on staged PCs: what start-up makes of the display and mouse answers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

// Runs in an empty folder of the test's own, so no archive or asset of the build tree is
// found; standard error (the host's own complaints, written first) before standard output.
runresult_t RunSim(const std::string& environment, const std::string& arguments) {
    // Kept as a local so that the folder object outlives the run that uses its path.
    const testdir_t dir;
    runresult_t run = RunProgram(KW3SIM_PATH, arguments, dir.path(), environment);
    // Joined so that one forward search can expect a complaint about the staging first and log
    // entries after it, as BadStageItemIsReported does.
    run.out = run.err + run.out;
    return run;
}

// One staged PC and the outcome expected of it. The environment is a NAME=value text, or empty for
// the default PC.
struct startcase_t {
    const char* name;
    const char* environment;
    const char* arguments;
    int status;
    // Pieces of log lines, not whole lines: a case quotes only as much as tells the entry apart,
    // and other entries may stand between them.
    std::vector<std::string> lines;  // in this order in the log
};
// GoogleTest finds this by argument type and prints the case's name in failure reports.
void PrintTo(const startcase_t& c, std::ostream* os) {
    *os << c.name;
}

class StartUpOnStagedPc : public ::testing::TestWithParam<startcase_t> {};

// Each expected piece is searched for from the end of the previous match, so the cause has to be
// logged before the step that failed because of it. For the old BIOS that means the version
// warning, then the 32, 16 and 15 bit attempts, then the fatal entry.
TEST_P(StartUpOnStagedPc, LogsTheCauseThenTheStepThatGaveUp) {
    const auto& c = GetParam();
    const runresult_t run = RunSim(c.environment, c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out;
    size_t at = 0;
    for (const auto& line : c.lines) {
        const size_t found = run.out.find(line, at);
        // This has to end the test: with npos, the sum below would wrap to a small position and
        // the later searches would start from the wrong place.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n"
                                            << run.out;
        // Stepping over the whole match means that two equal pieces in a list would need two
        // entries in the log.
        at = found + line.size();
    }
    // The closing words are expected in every case, including those that end with a fatal entry.
    EXPECT_NE(run.out.find("have a nice, healthy dos."), std::string::npos);
}

// The cases ending in a FATAL entry expect status 3, the others 2. A missing mouse driver is only
// a warning, so that run goes on to the cursor picture, while a refused lock or mapping already
// stops it at the mouse. The function at the end turns each name into part of the test's name, so
// names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpOnStagedPc,
    ::testing::Values(
        // No assets in the run's directory: the chain gets as far as the cursor picture.
        startcase_t{"DefaultPc",
                    "",
                    "-nosound",
                    2,
                    {"kw3.paq is missing or corrupted!", "\"mouse tga load failed!\""}},
        startcase_t{"OldBiosWithoutLinearModes",
                    "KW3_SIM_STAGE=vbe12",
                    "-nosound",
                    3,
                    {"WARNING: \"VBE Version is below 2.0! Use SDD/UNIVBE/...!\"",
                     "SetMode 640x480x32 failed!", "SetMode 640x480x16 failed!",
                     "SetMode 640x480x15 failed!", "FATAL  : \"no usable mode found!\""}},
        startcase_t{"ForcedSixteenWithoutSixteenBitModes",
                    "KW3_SIM_STAGE=no16bit",
                    "-nosound -bpp 16",
                    3,
                    {"bpp forced to 16", "WARNING: \"SetMode 640x480x16 failed!\"",
                     "FATAL  : \"no usable mode found!\""}},
        startcase_t{"NoMouseDriverRunsOn",
                    "KW3_SIM_STAGE=nomouse",
                    "-nosound",
                    2,
                    {"WARNING: \"Mouse NOT installed...\" in module \"mouse_c::mouse_c()\"",
                     "\"mouse tga load failed!\""}},
        startcase_t{"LockRefused",
                    "KW3_SIM_STAGE=nolock",
                    "-nosound",
                    2,
                    {"FAILURE: \"lock failed!\"", "\"mouse init failed!\" in module \"main\""}},
        startcase_t{"MappingRefused",
                    "KW3_SIM_STAGE=nomap",
                    "-nosound",
                    2,
                    {"FAILURE: \"map memory failed!\" in module \"vesa_c::SetModeDirect()\"",
                     "\"mouse init failed!\""}},
        startcase_t{"NoVesaBios",
                    "KW3_SIM_STAGE=vbe00=0100",
                    "-nosound",
                    2,
                    {"vesa function 00h failed, result: ax==0x0100", "\"vesa_c init failed!\""}},
        startcase_t{"BadStageItemIsReported",
                    "KW3_SIM_STAGE=nomouse,frobnicate",
                    "-nosound",
                    2,
                    {"cannot stage 'frobnicate'", "Mouse NOT installed..."}}),
    [](const auto& info) { return info.param.name; });

TEST(InputScript, MalformedLineIsNamedAndTheRunGoesOn) {
    // The script lies in a folder of its own, since RunSim makes another one for the run.
    const testdir_t scripts;
    const std::string script = scripts / "bad-script.txt";
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before the program starts. Its first line is well formed and the second is not, hence
    // the 2 in the expected message.
    std::ofstream(script) << "0.5 key left\n1.0 jump\n";
    const runresult_t run = RunSim("KW3_PLAYBACK='" + script + "'", "-nosound");
    EXPECT_NE(run.out.find(script + ":2: unknown event"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("VORN-KW3-REPORT 1.2"), std::string::npos);
    EXPECT_EQ(run.status, 2) << "the chain stops at the missing cursor picture";
}

}  // namespace
