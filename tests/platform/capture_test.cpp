// The frame writer: frames written in the background, repeats as links without encoding,
// the same bytes whatever the timing, and a failure that stops it.
#include "platform/capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/testdir.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

ino_t Inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct screen_t {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 48 * 4, 0);
    machine::displaystate_t display;
    screen_t() {
        display.graphics = true;
        display.mode = 0x112;
        display.width = 64;
        display.height = 48;
        display.bitsPerPixel = 32;
        display.bytesPerScanLine = 64 * 4;
        display.pixels = pixels.data();
    }
};

// Frames 0 and 1 alike, 2 different, 3 like 2, 4 like 0 again: written in full except the
// repeats of the frame just before.
void WriteSequence(machine::framewriter_c& writer, const fs::path& dir) {
    screen_t s;
    const auto save = [&](int n) {
        ASSERT_TRUE(writer.Save((dir / ("f" + std::to_string(n) + ".png")).string(), s.display));
    };
    save(0);
    save(1);
    s.pixels[6] = 0x80;  // red of pixel 1
    save(2);
    save(3);
    s.pixels[6] = 0;
    save(4);
}

TEST(FrameWriter, RepeatsBecomeLinksAndEveryRunWritesTheSameBytes) {
    const testdir_t folderA, folderB;
    const fs::path a = folderA.path(), b = folderB.path();
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    {
        machine::framewriter_c writer;
        WriteSequence(writer, a);
        EXPECT_TRUE(writer.Finish());
    }
    // A second writer into a folder where stale files are links to each other: they are
    // replaced, not written through.
    for (int n = 0; n < 5; ++n) std::ofstream(b / ("f" + std::to_string(n) + ".png")) << "old";
    fs::remove(b / "f2.png");
    fs::create_hard_link(b / "f0.png", b / "f2.png");
    {
        machine::framewriter_c writer;
        WriteSequence(writer, b);
    }  // the destructor finishes the queue
    for (int n = 0; n < 5; ++n) {
        const std::string name = "f" + std::to_string(n) + ".png";
        SCOPED_TRACE(name);
        EXPECT_FALSE(Bytes(a / name).empty());
        EXPECT_EQ(Bytes(a / name), Bytes(b / name));
    }
    EXPECT_EQ(Inode(a / "f0.png"), Inode(a / "f1.png"));
    EXPECT_EQ(Inode(a / "f2.png"), Inode(a / "f3.png"));
    EXPECT_NE(Inode(a / "f0.png"), Inode(a / "f4.png"));  // not the frame just before
    EXPECT_EQ(Bytes(a / "f0.png"), Bytes(a / "f4.png"));
    EXPECT_NE(Bytes(a / "f0.png"), Bytes(a / "f2.png"));
}

TEST(FrameWriter, AFrameThatCannotBeWrittenStopsTheWriter) {
    const testdir_t folder;
    const fs::path dir = folder.path();
    ASSERT_FALSE(dir.empty());
    machine::framewriter_c writer;
    screen_t s;
    const std::string missing = (dir / "no such folder" / "f.png").string();
    bool refused = false;
    // The failure shows once the worker met it: at the latest in Finish.
    for (int n = 0; n < 50 && !refused; ++n) refused = !writer.Save(missing, s.display);
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(writer.Save((dir / "later.png").string(), s.display));
    EXPECT_FALSE(fs::exists(dir / "later.png"));
}

}  // namespace
