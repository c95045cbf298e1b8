/*
 * Checks the behaviour of binfile streams: buffering, seeking, short reads, typed values, strings,
 * bits and forwarding. Two kinds of stream stand behind the tests: recfile, which logs the reads
 * and seeks that reach its device, and memfile, which serves or collects bytes in memory. Tests
 * that count device calls set the stream up first, and where the setup itself may reach the device
 * they clear the log before the step under test. What the caller sees is then checked through
 * returned values and control queries for position, buffered bytes and error flags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "io/memfile.h"
#include "recfile.h"

namespace {

using calls_t = std::vector<devicecall_t>;

// Shortens the control calls that carry no data pointer; queries leave the value at 0.
int Ctl(binfile& f, int command, int32_t value = 0) {
    return f.control(command, nullptr, value);
}

TEST(Binfile, BufferedReadsMakeTheExpectedDeviceCalls) {
    struct Case {
        const char* what;
        int32_t capacity;
        int32_t readCount;  // 0: one getU8
        calls_t calls;
        int32_t buffered;
    };
    // The sizes follow from what the first fill leaves over. Of 200000 bytes, 134464 remain after
    // 65536, more than a buffer, so they are read directly. Of 100000, 34464 remain, so the buffer
    // is filled again and keeps 65536 - 34464 = 31072.
    const Case cases[] = {
        {"first byte reads a whole buffer ahead", 65536, 0, {{'r', 65536}}, 65535},
        {"rest beyond a buffer goes straight to the caller",
         65536,
         200000,
         {{'r', 65536}, {'r', 134464}},
         0},
        {"rest below a buffer refills it", 65536, 100000, {{'r', 65536}, {'r', 65536}}, 31072},
        {"inline buffer of 8", 8, 0, {{'r', 8}}, 7},
        {"unbuffered", 0, 5, {{'r', 5}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Longer than any of the reads with their read-ahead, so the end of the stream does not
        // affect the calls.
        recfile f(Ramp(300000));
        f.open(BF_READ | BF_SEEK);
        ASSERT_EQ(Ctl(f, CTL_SETBUFFER, c.capacity), 1);
        EXPECT_EQ(Ctl(f, CTL_BUFFER), c.capacity);
        // Drops whatever opening and setting the buffer may have logged.
        f.calls.clear();
        std::vector<uint8_t> got(c.readCount > 0 ? c.readCount : 1);
        if (c.readCount == 0) {
            got[0] = f.getU8();
        } else {
            ASSERT_EQ(f.read(got.data(), c.readCount), c.readCount);
        }
        EXPECT_EQ(f.calls, c.calls);
        // Counts the bytes still ahead of the reader, not the size of the last fill: 65535 after
        // one byte of 65536.
        EXPECT_EQ(Ctl(f, CTL_BUFFERED), c.buffered);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), f.bytes.begin()));
        // The position is the caller's and leaves out what was read ahead.
        EXPECT_EQ(Ctl(f, CTL_POS), static_cast<int32_t>(got.size()));
    }
}

TEST(Binfile, SeekInsideTheBufferCostsNoDeviceCall) {
    recfile f(Ramp(100000));
    f.open(BF_READ | BF_SEEK);
    Ctl(f, CTL_SETBUFFER, 65536);
    // Fills the buffer with bytes 0 to 65535, the range in which the seeks below are free.
    f.getU8();
    f.calls.clear();
    EXPECT_EQ(f.seekCur(-1), 0);
    EXPECT_EQ(f.seek(60000), 60000);
    EXPECT_EQ(f.getU8(), f.bytes[60000]);
    EXPECT_TRUE(f.calls.empty());
    // Past the buffered range the device is positioned once.
    EXPECT_EQ(f.seek(70000), 70000);
    // The seek moves the device but reads nothing; the fill waits for the next getU8.
    EXPECT_EQ(f.calls, (calls_t{{'s', 70000}}));
    EXPECT_EQ(f.getU8(), f.bytes[70000]);
}

TEST(Binfile, FlushInTheMiddleOfTheBufferKeepsReadingTheNextByte) {
    recfile f(Ramp(100000));
    f.open(BF_READ | BF_SEEK);
    Ctl(f, CTL_SETBUFFER, 65536);
    EXPECT_EQ(f.getU8(), f.bytes[0]);
    // The device already stands at 65536 while the reader is at 1. Dropping the buffer has to
    // bring the two together again, or the next byte would come from 65536.
    EXPECT_EQ(Ctl(f, CTL_FLUSH), 1);
    EXPECT_EQ(Ctl(f, CTL_BUFFERED), 0);
    EXPECT_EQ(f.getU8(), f.bytes[1]);
    // Changing the capacity half way is the same kind of drop.
    EXPECT_EQ(Ctl(f, CTL_SETBUFFER, 16), 1);
    EXPECT_EQ(f.getU8(), f.bytes[2]);
}

TEST(Binfile, ShortReadsSetTheErrorFlagAndTheFillByte) {
    for (const int fill : {-1, 255}) {
        SCOPED_TRACE(fill);
        // No buffer, one smaller than the read of 10, and one larger than the whole stream: the
        // result must not depend on which path the read takes.
        for (const int32_t capacity : {0, 8, 4096}) {
            recfile f(Ramp(20));
            f.open(BF_READ | BF_SEEK);
            Ctl(f, CTL_SETBUFFER, capacity);
            Ctl(f, CTL_SETFILL, fill);
            f.seek(16);
            uint8_t d[10];
            // A pattern that is neither zero nor the fill byte, so bytes left alone can be told
            // from bytes written.
            std::memset(d, 0xAA, sizeof d);
            EXPECT_EQ(f.read(d, 10), 4);
            EXPECT_EQ(Ctl(f, CTL_READERR), 1);
            EXPECT_EQ(0, std::memcmp(d, f.bytes.data() + 16, 4));
            // With a fill of -1 the rest of the caller's buffer is left untouched; with 255 the
            // six missing bytes are set to it.
            for (int i = 4; i < 10; ++i) EXPECT_EQ(d[i], fill < 0 ? 0xAA : fill);
            EXPECT_EQ(Ctl(f, CTL_READERR_RESET), 1);
            EXPECT_EQ(Ctl(f, CTL_READERR), 0);
        }
    }
}

TEST(Binfile, TypedReadersAtTheEndReadZeroOrFill) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 0x34, 0x12};
    memfile f;
    f.open(bytes.data(), 6);
    f.seek(4);
    // Only 0x34 and 0x12 are left, and the two missing high bytes read as zero.
    EXPECT_EQ(f.getU32(), 0x1234u);
    EXPECT_EQ(Ctl(f, CTL_EOF), 1);
    f.seek(4);
    Ctl(f, CTL_SETFILL, 0xFF);
    // The fill byte now takes the place of the missing bytes, which are the high ones in
    // little-endian order.
    EXPECT_EQ(f.getU32(), 0xFFFF1234u);
    f.seek(3);
    // Three bytes are left for a value of four. A float cut short gives 0.0 even though the fill
    // byte is still 0xFF.
    EXPECT_EQ(f.getF32(), 0.0f);
}

TEST(Binfile, TypedReadersDecodeBothByteOrders) {
    // Each byte has its top bit set, so in either byte order a signed reader must give a negative
    // number.
    const std::vector<uint8_t> bytes = {0x81, 0x82, 0x83, 0x84};
    memfile f;
    f.open(bytes.data(), 4);
    struct Case {
        const char* what;
        // Widening to 64 bits keeps the sign apart: 0x81 is 129 from getU8 and -127 from getS8.
        int64_t (*get)(binfile&);
        int64_t want;
    };
    const Case cases[] = {
        {"U8", [](binfile& s) -> int64_t { return s.getU8(); }, 0x81},
        {"S8", [](binfile& s) -> int64_t { return s.getS8(); }, -127},
        {"U16", [](binfile& s) -> int64_t { return s.getU16(); }, 0x8281},
        {"S16", [](binfile& s) -> int64_t { return s.getS16(); }, int16_t(0x8281)},
        {"U16BE", [](binfile& s) -> int64_t { return s.getU16BE(); }, 0x8182},
        {"S16BE", [](binfile& s) -> int64_t { return s.getS16BE(); }, int16_t(0x8182)},
        {"U32", [](binfile& s) -> int64_t { return s.getU32(); }, 0x84838281},
        {"S32", [](binfile& s) -> int64_t { return s.getS32(); }, int32_t(0x84838281)},
        {"U32BE", [](binfile& s) -> int64_t { return s.getU32BE(); }, 0x81828384},
        {"S32BE", [](binfile& s) -> int64_t { return s.getS32BE(); }, int32_t(0x81828384)},
        {"peekU32BE", [](binfile& s) -> int64_t { return s.peekU32BE(); }, 0x81828384},
        {"peekS16", [](binfile& s) -> int64_t { return s.peekS16(); }, int16_t(0x8281)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.seek(0);
        EXPECT_EQ(c.get(f), c.want);
    }
    f.seek(0);
    // The seek at the head of the loop would hide a peek that moves the stream, so that is checked
    // on its own here.
    f.peekU32();
    EXPECT_EQ(Ctl(f, CTL_POS), 0);
}

TEST(Binfile, FloatsRoundTripAndMatchTheirFormats) {
    struct Case {
        double value;
        std::vector<uint8_t> f80;
    };
    // The ten bytes are a 64-bit mantissa with its leading one stored, then sign and exponent, all
    // little-endian. For -2.5 = -1.25 * 2^1 the mantissa starts with 0xA0 and the last word is
    // 0x4000 plus the sign, 0xC000. The least double, 2^-1074, has the exponent 16383 - 1074 =
    // 0x3BCD.
    const Case cases[] = {
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {HUGE_VAL, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {4.9406564584124654e-324, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},  // least double
        {1.7976931348623157e308, {0, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        memfile f;
        f.create(nullptr, 0);
        EXPECT_TRUE(f.putF80(c.value));
        EXPECT_TRUE(f.putF64(c.value));
        EXPECT_TRUE(f.putF32(static_cast<float>(c.value)));
        // 10 + 8 + 4 bytes, with no padding between the formats.
        ASSERT_EQ(f.size(), 22);
        EXPECT_EQ(std::vector<uint8_t>(f.data(), f.data() + 10), c.f80);
        f.seek(0);
        EXPECT_EQ(f.getF80(), c.value);
        EXPECT_EQ(f.getF64(), c.value);
        EXPECT_EQ(f.getF32(), static_cast<float>(c.value));
        EXPECT_EQ(f.getF80(), 0.0);  // nothing left: a short read gives 0.0
    }
    // An x87 denormal and a NaN read as what they stand for.
    const uint8_t tiny[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0};
    // An exponent of all ones with a mantissa of 0x80 and zeros is infinity, as in the table
    // above; the further bit in 0xC0 makes it a NaN.
    const uint8_t nan[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
    memfile f;
    f.open(tiny, 10);
    EXPECT_EQ(f.getF80(), 0.0);  // 2^-16384 underflows a double
    f.open(nan, 10);
    EXPECT_TRUE(std::isnan(f.getF80()));
}

TEST(Binfile, SeekClampsAndSequentialStreamsStay) {
    recfile f(Ramp(50));
    f.open(BF_READ | BF_SEEK);
    EXPECT_EQ(f.seek(-5), 0);
    EXPECT_EQ(f.seek(150), 50);
    EXPECT_EQ(f.seekEnd(-10), 40);
    // The sum of 40 and INT32_MAX does not fit 32 bits, so the clamp has to hold without the
    // addition wrapping round.
    EXPECT_EQ(f.seekCur(INT32_MAX), 50);
    EXPECT_EQ(f.seekCur(INT32_MIN), 0);

    recfile s(Ramp(50));
    // Opened without BF_SEEK: a seek is then no error but returns the position it already has, 2
    // after getU16, and leaves the device alone.
    s.open(BF_READ);
    s.getU16();
    s.calls.clear();
    EXPECT_EQ(s.seek(10), 2);
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(s.getU8(), s.bytes[2]);
}

// A device that holds more than the stream's length (a file grown since it was opened)
// serves only the length: the position never passes it.
TEST(Binfile, ReadsStopAtTheStreamsLengthWhateverTheDeviceHolds) {
    recfile f(Ramp(50));
    f.open(BF_READ | BF_SEEK);
    // Grows the device behind the stream's back; the length of 50 belongs to the open stream and
    // stays.
    f.bytes = Ramp(80);
    uint8_t d[100];
    EXPECT_EQ(f.read(d, 100), 50);
    EXPECT_EQ(Ctl(f, CTL_POS), 50);
    EXPECT_EQ(Ctl(f, CTL_LENGTH), 50);
    EXPECT_EQ(Ctl(f, CTL_EOF), 1);
    EXPECT_EQ(f.read(d, 10), 0);
}

// The cut at the length holds for every read that crosses a stream's end, not only for a
// device that holds more: the device is asked for the bytes left and no more, nothing at
// the end, and a buffer that already holds the end is neither refilled nor dropped, so
// reading the same bytes again costs no device call.
TEST(Binfile, ReadsAcrossTheEndAskTheDeviceOnlyForWhatIsLeft) {
    struct Case {
        const char* what;
        int32_t capacity;
        int32_t start;
        int32_t count;
        calls_t calls;  // of the read across the end
        int32_t buffered;
    };
    // Without a buffer the request is cut to the 4 bytes left. A buffer fill still asks for its
    // whole capacity and gets those 4. A read that starts at the end makes no call in either mode.
    const Case cases[] = {
        {"unbuffered, across the end", 0, 16, 10, {{'r', 4}}, 0},
        {"unbuffered, at the end", 0, 20, 5, {}, 0},
        {"buffered, across the end", 4096, 16, 10, {{'r', 4096}}, 0},
        {"buffered, at the end", 4096, 20, 5, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recfile f(Ramp(20));
        f.open(BF_READ | BF_SEEK);
        ASSERT_EQ(Ctl(f, CTL_SETBUFFER, c.capacity), 1);
        f.seek(c.start);
        // The seek may have moved the device, so the log is cleared after it.
        f.calls.clear();
        uint8_t d[32];
        EXPECT_EQ(f.read(d, c.count), 20 - c.start);
        EXPECT_EQ(f.calls, c.calls);
        EXPECT_EQ(Ctl(f, CTL_BUFFERED), c.buffered);
        EXPECT_EQ(Ctl(f, CTL_POS), 20);
        // Set even when the read began at the end and returned 0: asking for more than there is
        // counts as an error.
        EXPECT_EQ(Ctl(f, CTL_READERR), 1);
    }
    // A buffer filled up to the end answers a read across it and a read of it again from
    // memory alone.
    recfile f(Ramp(20));
    f.open(BF_READ | BF_SEEK);
    Ctl(f, CTL_SETBUFFER, 4096);
    EXPECT_EQ(f.getU8(), f.bytes[0]);
    EXPECT_EQ(f.calls, (calls_t{{'r', 4096}}));
    f.calls.clear();
    uint8_t d[30];
    EXPECT_EQ(f.read(d, 30), 19);
    EXPECT_EQ(0, std::memcmp(d, f.bytes.data() + 1, 19));
    // Going back to 0 stays inside the buffer, which must have survived the read across the end.
    EXPECT_EQ(f.seek(0), 0);
    EXPECT_EQ(f.read(d, 20), 20);
    EXPECT_EQ(0, std::memcmp(d, f.bytes.data(), 20));
    EXPECT_TRUE(f.calls.empty());
}

TEST(Binfile, SkippingReadsInPiecesOf256) {
    recfile f(Ramp(1100));
    f.open(BF_READ | BF_SEEK);
    // A null destination means skip: the bytes are read and thrown away in pieces, 1000 = 3 * 256
    // + 232.
    EXPECT_EQ(f.read(nullptr, 1000), 1000);
    EXPECT_EQ(f.calls, (calls_t{{'r', 256}, {'r', 256}, {'r', 256}, {'r', 232}}));
    EXPECT_EQ(f.read(nullptr, 1000), 100);
    EXPECT_EQ(Ctl(f, CTL_EOF), 1);
}

TEST(Binfile, ClosedStreamsDoNothing) {
    recfile f(Ramp(10));
    uint8_t d[4];
    EXPECT_EQ(f.read(d, 4), 0);
    EXPECT_EQ(f.write(d, 4), 0);
    // A stream that was never opened counts as being at its end for both reading and writing, so
    // loops that wait for the end finish.
    EXPECT_EQ(Ctl(f, CTL_EOF), 1);
    EXPECT_EQ(Ctl(f, CTL_WRITEEND), 1);
    EXPECT_EQ(Ctl(f, CTL_LENGTH), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_TRUE(f.calls.empty());
    f.open(BF_READ | BF_SEEK);
    // On an open stream too, a count of zero or less returns 0 without touching the device.
    EXPECT_EQ(f.read(d, 0), 0);
    EXPECT_EQ(f.read(d, -3), 0);
    EXPECT_TRUE(f.calls.empty());
}

TEST(Binfile, ForwardingAnswersFromTheTargetAndCloseUnlinks) {
    auto* target = new recfile(Ramp(30));
    target->open(BF_READ | BF_SEEK);
    binfile front;
    // The front takes ownership of the target (1), loses BF_SEEK from the target's mode, and shows
    // a length of 20 in place of the target's 30.
    ASSERT_TRUE(front.forwardTo(target, 1, BF_SEEK, -1, -1, 20));
    EXPECT_FALSE(target->forwardTo(&front, 0, 0, -1, -1, -1));  // no loops
    EXPECT_EQ(front.getMode(), BF_OPEN | BF_READ);
    EXPECT_EQ(Ctl(front, CTL_LENGTH), 20);
    uint8_t d[3];
    EXPECT_EQ(front.read(d, 3), 3);
    EXPECT_EQ(d[2], target->bytes[2]);
    // The front has no position of its own apart from the target: reading through one moves the
    // other.
    EXPECT_EQ(Ctl(*target, CTL_POS), 3);
    // The target pointer is dangling from here on and must not be used below.
    EXPECT_EQ(front.close(), 0);  // destroys the owned target
    EXPECT_EQ(front.getMode(), 0);
    EXPECT_EQ(front.read(d, 3), 0);
}

TEST(Binfile, StringsStopAtTheirEndAndAtTheBufferSize) {
    const char text[] = "abc\0defgh\0x,y";
    memfile f;
    f.open(text, sizeof text);  // includes the final zero
    char b[8];
    EXPECT_TRUE(f.getString(b, 8));
    EXPECT_STREQ(b, "abc");
    // A size of 3 leaves room for two characters and the terminator. False reports the cut, and
    // the stream still moves past the string's zero, so the next read starts at the following
    // string.
    EXPECT_FALSE(f.getString(b, 3));
    EXPECT_STREQ(b, "de");
    EXPECT_EQ(Ctl(f, CTL_POS), 10);  // the rest of "defgh" was passed over
    EXPECT_TRUE(f.getStringUntil(b, 8, ','));
    EXPECT_STREQ(b, "x");
    EXPECT_FALSE(f.getStringUntil(b, 8, ','));  // the zero ends the stream first
    EXPECT_STREQ(b, "y");
    EXPECT_EQ(Ctl(f, CTL_READERR), 1);

    f.seek(0);
    Ctl(f, CTL_READERR_RESET);
    // The smallest buffer holds just the terminator; "abc" and its zero are passed over all the
    // same, to position 4.
    EXPECT_FALSE(f.getString(b, 1));
    EXPECT_STREQ(b, "");
    EXPECT_EQ(Ctl(f, CTL_POS), 4);
}

TEST(Binfile, BitsComeInBothOrders) {
    const uint8_t bytes[] = {0xB4, 0x5A, 0xC3, 0x0F};  // 1011 0100, 0101 1010, ...
    memfile f;
    f.open(bytes, 4);
    // By default bits come from the low end of each byte: the low three of 1011 0100 are 100,
    // which is 4.
    EXPECT_EQ(f.getBits(3), 4u);
    EXPECT_EQ(Ctl(f, CTL_POS), 0);  // the partly used byte stays current
    // The five bits left in the first byte, 10110, become the low end, and the low four of the
    // second, 1010, go above them: 0xA << 5 | 0x16 = 0x156.
    EXPECT_EQ(f.getBits(9), 0x156u);
    EXPECT_EQ(Ctl(f, CTL_POS), 1);
    // Takes back all 3 + 9 bits, across the byte boundary, to the start.
    f.skipBits(-12);
    EXPECT_EQ(Ctl(f, CTL_POS), 0);
    EXPECT_EQ(f.peekBits(12), 0xAB4u);

    // Order 1 takes bits from the high end, and the first ones become the most significant: 101 is
    // 5. The later twelve bits join 0100 and 0x5A into 0x45A.
    Ctl(f, CTL_SETBITORDER, 1);
    EXPECT_EQ(f.getBits(3), 5u);
    EXPECT_EQ(f.peekBit(), 1);
    EXPECT_EQ(f.getBit(), 1);
    EXPECT_EQ(f.getBits(12), 0x45Au);
    EXPECT_EQ(Ctl(f, CTL_POS), 2);
    f.getBit();
    // One bit of the third byte is used, so aligning gives up its other seven.
    f.alignBits();
    EXPECT_EQ(Ctl(f, CTL_POS), 3);
}

TEST(Binfile, WrittenBitsReadBack) {
    for (const int order : {0, 1}) {
        SCOPED_TRACE(order);
        memfile f;
        f.create(nullptr, 0);
        Ctl(f, CTL_SETBITORDER, order);
        Ctl(f, CTL_SETBITFILL, 1);
        // A fixed seed, so each run and both bit orders use the same sequence.
        uint32_t seed = 12345;
        std::vector<std::pair<uint32_t, int>> items;
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Widths from 1 to 20, the most that getBits takes without printing a warning.
            const int n = 1 + static_cast<int>((seed >> 8) % 20);
            // The value usually has more bits than n; putBits must drop the upper ones, and the
            // comparison below masks them in the same way.
            items.push_back({seed >> 3, n});
            if (n == 1) {
                EXPECT_TRUE(f.putBit(static_cast<int>(seed >> 3) & 1));
            } else {
                EXPECT_TRUE(f.putBits(seed >> 3, n));
            }
        }
        // Completes the last byte; without it the final bits could still be waiting when reading
        // starts.
        f.flushBits();
        const int32_t written = Ctl(f, CTL_LENGTH);
        f.seek(0);
        for (const auto& [value, n] : items) {
            ASSERT_EQ(f.getBits(n), value & ((1u << n) - 1u));
        }
        // The padding of the last byte is the bit fill.
        f.alignBits();
        EXPECT_EQ(Ctl(f, CTL_POS), written);
        int total = 0;
        for (const auto& item : items) total += item.second;
        ASSERT_EQ(written, (total + 7) / 8);
        const int pad = (8 - total % 8) % 8;
        // Order 0 fills a byte from the low end, so the padding is at the top; order 1 leaves it
        // at the bottom. For 3 padding bits the masks are 0xE0 and 0x07. With none, both are 0 and
        // the check holds trivially.
        const uint32_t padMask = order == 0 ? (0xFFu << (8 - pad)) & 0xFFu : (1u << pad) - 1u;
        EXPECT_EQ(f.data()[written - 1] & padMask, padMask);
    }
}

// getBits and peekBits alike; the peek still moves nothing.
TEST(Binfile, MoreThanTwentyBitsWarnOnTheConsole) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    struct Case {
        bool peek;
        int n;
        uint32_t value;
        const char* printed;
    } cases[] = {
        {false, 20, 0x30201u & 0xFFFFFu, ""},
        {false, 24, 0x030201u, "WARNING: more than 20 bits getted (24)\n"},
        {true, 20, 0x30201u & 0xFFFFFu, ""},
        {true, 24, 0x030201u, "WARNING: more than 20 bits getted (24)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.peek ? "peekBits " : "getBits ") + std::to_string(c.n));
        memfile f;
        f.open(bytes, 4);
        // The capture encloses the one call, so the text compared is what that call printed.
        testing::internal::CaptureStdout();
        // The warning changes nothing in the result: 24 bits still come back whole.
        EXPECT_EQ(c.peek ? f.peekBits(c.n) : f.getBits(c.n), c.value);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        if (c.peek) {
            EXPECT_EQ(f.control(CTL_POS, nullptr, 0), 0);
        }
    }
}

}  // namespace

namespace {

// Sequential streams cannot step back: bits wait in the stream until a byte is complete.
TEST(Binfile, SequentialBitsRoundTrip) {
    for (const int order : {0, 1}) {
        SCOPED_TRACE(order);
        recfile out;
        out.open(BF_WRITE);
        // The order for writing has a command of its own, apart from the one the reader uses
        // below.
        Ctl(out, CTL_SETWBITORDER, order);
        const std::pair<uint32_t, int> items[] = {
            {5, 3}, {0x1ABCD, 17}, {1, 1}, {0x3F, 6}, {0x2, 2}};
        for (const auto& [v, n] : items) EXPECT_TRUE(out.putBits(v, n));
        // 29 bits fill three bytes and leave five bits waiting; the flush pads them and sends out
        // the fourth byte.
        EXPECT_EQ(out.flushBits(), 1);
        EXPECT_EQ(out.bytes.size(), 4u);  // 29 bits and the padding
        EXPECT_EQ(Ctl(out, CTL_WRITEPOS), 4);

        recfile in(out.bytes);
        in.open(BF_READ);
        Ctl(in, CTL_SETBITORDER, order);
        // The stream must keep the byte it peeked into, since it cannot go back for it; the first
        // getBits below returns the same three bits.
        EXPECT_EQ(in.peekBits(3), 5u);
        for (const auto& [v, n] : items) EXPECT_EQ(in.getBits(n), v);
        // The fourth byte counts as read although three of its bits are unused. A seekable stream
        // would keep a partly used byte as the current one.
        EXPECT_EQ(Ctl(in, CTL_POS), 4);
    }
}

}  // namespace
