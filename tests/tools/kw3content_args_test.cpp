/*
 * Runs the kw3content program as a separate process in a test folder and judges it by exit status,
 * output and the files it leaves. One test feeds it a table of command lines that must end without
 * creating anything. The other has it write the icon set and reads the start of each PNG to
 * confirm its size. It is compiled only when KW3_HAS_KW3CONTENT is defined.
 */
#ifdef KW3_HAS_KW3CONTENT

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/subprocess.h"
#include "support/testdir.h"

namespace fs = std::filesystem;

namespace {

TEST(Kw3content, OptionsPrintOrRefuseAndCreateNothing) {
    const testdir_t folder;
    const std::string dir = folder.path();
    ASSERT_FALSE(dir.empty());
    // An empty out or err matches whatever was printed, so it checks nothing.
    const struct {
        const char* args;
        int status;
        const char* out;  // start of standard output
        const char* err;  // part of standard error
    } cases[] = {
        {"--help", 0, "usage: kw3content", ""},
        {"-h", 0, "usage: kw3content", ""},
        {"out --help", 0, "usage: kw3content", ""},
        {"--version", 0, "kw3content ", ""},
        {"-x", 2, "", "unknown option \"-x\""},
        {"--bogus out", 2, "", "unknown option \"--bogus\""},
        {"", 2, "", "usage"},
        {"one two", 2, "", "usage"},
        {"--report --icons out", 2, "", "usage"},
        {"--example --report out", 2, "", "usage"},
        {"--report", 2, "", "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const runresult_t r = RunProgram(kw3content_PATH, c.args, dir);
        EXPECT_EQ(r.status, c.status);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(dir)) << "something was created";
    }
}

TEST(Kw3content, IconsComeInEverySizeAsPng) {
    const testdir_t folder;
    const std::string dir = folder.path();
    // With an empty path the icon names below would start at the file system root.
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(RunProgram(kw3content_PATH, "--icons icons", dir).status, 0);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        std::ifstream png(dir + "/icons/hicolor/" + n + "x" + n + "/apps/kw3report.png",
                          std::ios::binary);
        ASSERT_TRUE(png) << size;
        // 24 bytes reach the end of the height: 8 of signature, 4 of length, 4 of chunk type, then
        // width and height. Zeros make a truncated file fail the checks.
        unsigned char head[24] = {};
        png.read(reinterpret_cast<char*>(head), sizeof head);
        // The signature's first byte is not a letter, so the comparison starts at the second.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
        // PNG stores numbers with the high byte first: 00 00 01 00 is 256.
        const auto be32 = [&](int at) {
            return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
        };
        EXPECT_EQ(be32(16), size);  // width and height in the IHDR chunk
        EXPECT_EQ(be32(20), size);
    }
}

}  // namespace

#endif
