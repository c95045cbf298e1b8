/*
 * Checks file, window and recording streams through their common binfile calls: open modes,
 * positions, lengths, buffering and error flags. The file tests work on real files in a scratch
 * directory. The window tests lay subfiles over a memory stream or a recfile, and the last test
 * reads recfile's call log to see when buffered bytes reach the device. Expected bytes come from
 * Ramp, so a wrong offset shows up as a wrong value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "archives.h"
#include "io/dosfile.h"
#include "io/memfile.h"
#include "io/subfile.h"
#include "recfile.h"
#include "samples.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Sends a control command that needs no pointer argument; queries leave the value at 0.
int Ctl(binfile& f, int command, int32_t value = 0) {
    return f.control(command, nullptr, value);
}

TEST(Dosfile, OpensByTheModeTable) {
    fixture::scratchdir_t dir;
    const bytes_t thousand = Ramp(1000);
    fixture::WriteFile("a.bin", thousand);

    dosfile f;
    // A failed open leaves mode 0, and such a stream reports end of file.
    EXPECT_EQ(f.open("missing.bin", 2), -1);
    EXPECT_EQ(f.getMode(), 0);
    EXPECT_EQ(Ctl(f, CTL_EOF), 1);

    struct Case {
        int mode;
        int32_t streamMode;
        int32_t length;
    };
    // Mode 1 has length 0 on a 1000-byte file because a sequential writer counts from where it
    // starts, not from the file's beginning.
    const Case cases[] = {
        {0, BF_OPEN | BF_READ, 1000},
        {1, BF_OPEN | BF_WRITE, 0},
        {2, BF_OPEN | BF_READ | BF_SEEK, 1000},
        {3, BF_OPEN | BF_READ | BF_WRITE | BF_SEEK | BF_GROW, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(f.open("a.bin", c.mode), 0);
        EXPECT_EQ(f.getMode(), c.streamMode);
        EXPECT_EQ(Ctl(f, CTL_LENGTH), c.length);
        EXPECT_EQ(Ctl(f, CTL_POS), 0);
        EXPECT_EQ(f.close(), 0);
    }

    ASSERT_EQ(f.open("a.bin", 2), 0);
    uint8_t ten[10];
    EXPECT_EQ(f.seek(400), 400);
    EXPECT_EQ(f.read(ten, 10), 10);
    EXPECT_EQ(bytes_t(ten, ten + 10), bytes_t(thousand.begin() + 400, thousand.begin() + 410));
    // The read took bytes 400 to 409. Peeking must not advance, so both calls see byte 410.
    EXPECT_EQ(f.peekU8(), thousand[410]);
    EXPECT_EQ(f.getU8(), thousand[410]);
    // Truncation needs a stream that can grow.
    EXPECT_EQ(Ctl(f, CTL_SETTRUNCATE, 1), 0);
    EXPECT_EQ(Ctl(f, CTL_TRUNCATE), 0);

    // Creation flags: 3 fails on an existing file, 2 empties it, 1 leaves it.
    EXPECT_EQ(f.open("a.bin", (3 << 2) | 3), -1);
    // The low two bits pick the mode and the bits above them the creation flag, so this is 15.
    ASSERT_EQ(f.open("new.bin", (3 << 2) | 3), 0);
    f.close();
    ASSERT_EQ(f.open("a.bin", (1 << 2) | 2), 0);
    // Still 1000: neither the ignored truncation nor the refused open touched the file.
    EXPECT_EQ(Ctl(f, CTL_LENGTH), 1000);
    ASSERT_EQ(f.open("a.bin", (2 << 2) | 2), 0);
    EXPECT_EQ(Ctl(f, CTL_LENGTH), 0);
    f.close();
}

// The kernel's generated files cannot say how long they are (seeking to the end fails): such
// a file is refused rather than served with a made-up length.
TEST(Dosfile, AFileWhoseSizeCannotBeToldIsNoStream) {
    const char* name = "/proc/self/status";
    if (!std::filesystem::exists(name)) GTEST_SKIP() << "no " << name << " here";
    dosfile f;
    EXPECT_EQ(f.open(name, 2), -1);
    EXPECT_EQ(f.getMode(), 0);
}

TEST(Dosfile, AppendsWritesAndTruncatesAtClose) {
    fixture::scratchdir_t dir;
    fixture::WriteFile("log.txt", {'a', 'b'});
    dosfile f;
    ASSERT_EQ(f.open("log.txt", 1), 0);
    EXPECT_TRUE(f.putText("cd"));
    // Two bytes written, though the file now holds four.
    EXPECT_EQ(Ctl(f, CTL_WRITEPOS), 2);
    f.close();
    EXPECT_EQ(fixture::ReadFile("log.txt"), (bytes_t{'a', 'b', 'c', 'd'}));

    ASSERT_EQ(f.open("log.txt", 3), 0);
    Ctl(f, CTL_SETBUFFER, 64);
    f.seek(4);
    EXPECT_TRUE(f.putText("efgh"));
    // The four new bytes fit the 64-byte buffer, yet the length must already count them: 4 + 4 =
    // 8.
    EXPECT_EQ(Ctl(f, CTL_LENGTH), 8);
    f.seek(1);
    EXPECT_EQ(f.getU8(), 'b');
    EXPECT_EQ(Ctl(f, CTL_SETTRUNCATE, 1), 0);
    EXPECT_EQ(Ctl(f, CTL_TRUNCATE), 1);
    // Closing cuts the file at the current position, so "gh" goes.
    f.seek(6);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(fixture::ReadFile("log.txt"), (bytes_t{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST(Subfile, WindowsAreCutToTheirBase) {
    const bytes_t bytes = Ramp(120);
    memfile base;
    base.open(bytes.data(), 120);
    subfile w;
    struct Case {
        int32_t baseLength, offset, length, windowLength;
        uint8_t first;  // byte at the window's start, when it has one
    };
    // A window gets what the base has left after the offset: 120 - 100 = 20 of the 50 asked for.
    // An offset past the end still opens, with length 0.
    const Case cases[] = {
        {120, 100, 50, 20, bytes[100]},
        {90, 100, 50, 0, 0},
        {120, 0, 120, 120, bytes[0]},
    };
    for (const Case& c : cases) {
        base.open(bytes.data(), c.baseLength);
        ASSERT_EQ(w.open(&base, c.offset, c.length), 0);
        EXPECT_EQ(w.getMode(), BF_OPEN | BF_READ | BF_SEEK);
        EXPECT_EQ(Ctl(w, CTL_LENGTH), c.windowLength);
        if (c.windowLength) {
            EXPECT_EQ(w.getU8(), c.first);
        }
        bytes_t rest(200);
        w.seek(0);
        // 200 exceeds every window, so each read falls short and sets the error flag.
        EXPECT_EQ(w.read(rest.data(), 200), c.windowLength);
        EXPECT_EQ(Ctl(w, CTL_READERR), 1);
    }
    base.close();
    EXPECT_EQ(w.open(&base, 0, 10), -1);
}

TEST(Subfile, WindowsOnOneBaseReadAlternatelyAndLeaveItOpen) {
    const bytes_t bytes = Ramp(1000);
    memfile base;
    base.open(bytes.data(), 1000);
    subfile a, b;
    ASSERT_EQ(a.open(&base, 100, 300), 0);
    ASSERT_EQ(b.open(&base, 600, 300), 0);
    // A small buffer makes a refill in the middle of the loop, after b has moved the shared base.
    Ctl(a, CTL_SETBUFFER, 7);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(a.getU8(), bytes[100 + i]);
        ASSERT_EQ(b.getU8(), bytes[600 + i]);
    }
    EXPECT_EQ(a.close(), 0);
    EXPECT_EQ(base.getMode(), BF_OPEN | BF_READ | BF_SEEK);
    EXPECT_EQ(b.getU8(), bytes[650]);
}

TEST(Subfile, SequentialBasesMustStandAtTheOffset) {
    recfile base(Ramp(100));
    base.open(BF_READ | BF_WRITE);
    // Moves the base to 2, the only offset a window can then start at, since this base cannot
    // seek.
    base.getU16();
    subfile w;
    EXPECT_EQ(w.open(&base, 0, 10), -1);
    ASSERT_EQ(w.open(&base, 2, 10), 0);
    EXPECT_EQ(w.getMode(), BF_OPEN | BF_READ);  // a sequential window only reads
    EXPECT_EQ(w.getU8(), base.bytes[2]);

    recfile writeOnly(Ramp(10));
    writeOnly.open(BF_WRITE);
    EXPECT_EQ(w.open(&writeOnly, 0, 5), -1);
}

TEST(Binfile, BufferedWritesReachTheDeviceOnFlush) {
    recfile f(Ramp(100));
    f.open(BF_READ | BF_WRITE | BF_SEEK | BF_GROW);
    Ctl(f, CTL_SETBUFFER, 16);
    f.seek(90);
    f.calls.clear();
    EXPECT_TRUE(f.putU32(0x44434241));
    // The four bytes wait in the 16-byte buffer; not even the seek has reached the device.
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.write("0123456789ABCDEF", 16), 16);  // at least the capacity: straight through
    EXPECT_EQ(Ctl(f, CTL_LENGTH), 110);
    // The pending bytes go out before the large write to keep the order. The device then stands at
    // 94, so no second seek is needed.
    EXPECT_EQ(f.calls, (std::vector<devicecall_t>{{'s', 90}, {'w', 4}, {'w', 16}}));
    EXPECT_EQ(bytes_t(f.bytes.begin() + 90, f.bytes.begin() + 94), (bytes_t{'A', 'B', 'C', 'D'}));

    // A device that stores only part of a flush: the write error flag and a shorter stream.
    f.seek(110);
    // Reports all three bytes as written because they are only buffered; the shortfall appears at
    // the flush, where one is stored and length and position fall back to 110 + 1.
    EXPECT_EQ(f.write("xyz", 3), 3);
    f.writeLimit = 1;
    EXPECT_EQ(Ctl(f, CTL_FLUSHDROP), 0);
    EXPECT_EQ(Ctl(f, CTL_WRITEERR), 1);
    EXPECT_EQ(Ctl(f, CTL_LENGTH), 111);
    EXPECT_EQ(Ctl(f, CTL_POS), 111);

    // Without BF_GROW a write stops at the length.
    recfile fixed(Ramp(10));
    fixed.open(BF_READ | BF_WRITE | BF_SEEK);
    fixed.seek(8);
    EXPECT_EQ(fixed.write("abcd", 4), 2);
    EXPECT_EQ(Ctl(fixed, CTL_WRITEERR), 1);
    EXPECT_EQ(Ctl(fixed, CTL_WRITEEND), 1);
}

}  // namespace
