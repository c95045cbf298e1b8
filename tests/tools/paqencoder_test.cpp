// The KPAQ encoder on inputs large enough to reach past its longest step and around its
// cost window, each coded member decoded back by the program's own decoder.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "io/kpaq.h"
#include "kpaq/paqencoder.h"
#include "tests/io/samples.h"

namespace {

using bytes_t = std::vector<uint8_t>;

using samples::Noise;
using samples::Repetition;

// Runs of the lengths where a step, or the reach of the costs ahead, begins or ends, each
// of a byte other than its neighbours', in a few rounds of different bytes.
bytes_t RunsAroundTheLimits() {
    const int lengths[] = {1,   2,   3,   4,   65,  66,  67,  68,  69,   127, 128,
                           129, 130, 131, 132, 133, 134, 135, 200, 1000, 4099};
    bytes_t out;
    uint8_t b = 1;
    for (int round = 0; round < 3; ++round) {
        for (const int length : lengths) {
            out.insert(out.end(), static_cast<size_t>(length), b);
            b = static_cast<uint8_t>(b * 7 + 3);
        }
    }
    return out;
}

bytes_t Cat(bytes_t a, const bytes_t& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bytes_t Encode(const bytes_t& content, kpaqkernel_t kernel = kpaqkernel_t::FASTEST) {
    bytes_t coded;
    EncodeMember(content.data(), static_cast<int32_t>(content.size()), coded, kernel);
    return coded;
}

TEST(EncodeMember, LargeInputsDecodeBackWithinTheirSize) {
    struct Case {
        const char* what;
        bytes_t content;
        double atMost;  // coded size as a share of the content; 0: must be stored
    };
    const Case cases[] = {
        {"a megabyte of one byte", bytes_t(1 << 20, 0x80), 0.0025},
        {"runs around the longest step", RunsAroundTheLimits(), 0.04},
        {"a long repetition", Repetition(512 << 10), 0.012},
        {"noise", Noise(256 << 10, 1), 0},
        {"noise, then a long run", Cat(Noise(64 << 10, 2), bytes_t(192 << 10, 0)), 0.28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t size = static_cast<int32_t>(c.content.size());
        bytes_t coded;
        const bool packed = EncodeMember(c.content.data(), size, coded);
        ASSERT_EQ(packed, c.atMost > 0);
        if (!packed) {
            EXPECT_TRUE(coded.empty());
            continue;
        }
        EXPECT_LE(coded.size(), c.atMost * size);
        bytes_t back(c.content.size());
        ASSERT_TRUE(
            DecodeMember(coded.data(), static_cast<int32_t>(coded.size()), back.data(), size));
        EXPECT_EQ(back, c.content);
    }
}

// The same content makes the same bytes, whatever was coded before it and on whichever
// thread, while another thread codes something else.
TEST(EncodeMember, SameContentSameBytes) {
    const bytes_t a = Cat(Repetition(40000), RunsAroundTheLimits());
    const bytes_t b = Cat(Noise(3000, 9), bytes_t(5000, 1));
    const bytes_t first = Encode(a);
    ASSERT_FALSE(first.empty());
    Encode(b);
    EXPECT_EQ(Encode(a), first);
    bytes_t onThread, other;
    std::thread t([&] { onThread = Encode(a); });
    std::thread u([&] { other = Encode(b); });
    t.join();
    u.join();
    EXPECT_EQ(onThread, first);
    EXPECT_EQ(other, Encode(b));
}

// The wide kernel's sums and compares choose the same steps as the plain one's, so every
// processor makes the same member. Where the processor has no AVX2 both are the plain one.
TEST(EncodeMember, BothKernelsMakeTheSameBytes) {
    struct Case {
        const char* what;
        bytes_t content;
    };
    const Case cases[] = {
        {"runs around the longest step", RunsAroundTheLimits()},
        {"a repetition", Repetition(100000)},
        {"noise, then a run", Cat(Noise(5000, 4), bytes_t(20000, 9))},
        {"short matches among noise", Cat(Noise(3000, 5), Cat(Noise(2000, 6), Noise(3000, 5)))},
    };
    SCOPED_TRACE(KpaqFastestKernel());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bytes_t plain = Encode(c.content, kpaqkernel_t::PLAIN);
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(Encode(c.content, kpaqkernel_t::FASTEST), plain);
    }
}

}  // namespace
