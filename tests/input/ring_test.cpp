// The byte queue: capacity with its one free byte, wrapping at the end of the storage, the
// all-or-nothing refusals and the allocation fallback.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "input/eventmanager.h"
#include "input/ring.h"

namespace {

// These tests drive ringbufferclass directly and then through eventmanager_c, checking byte
// counts, delivery order and the exact text of the error log. Each ring starts empty, is filled
// and drained with generated byte runs, and must return them unchanged. Refusals are seen only
// through the log and through unchanged counts and destinations. The log and the allocation limit
// are shared by all tests, so SetUp empties the log and TearDown restores the limit to -1, which
// means no limit.
class RingTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetErrorLog(); }
    void TearDown() override {
        ringbufferclass::SetAllocationLimit(-1);
        ResetErrorLog();
    }
    static std::string Entry(int i) {
        const logentry_t& e = ErrorLogEntry(i);
        return std::to_string(e.level) + " " + e.module + ": " + e.message;
    }
    // Values run upward from first and wrap after 255: Bytes(13, 250) gives 250 to 255, then 0 to
    // 6.
    static std::vector<uint8_t> Bytes(int n, uint8_t first) {
        std::vector<uint8_t> b(static_cast<size_t>(n));
        std::iota(b.begin(), b.end(), first);
        return b;
    }
};

TEST_F(RingTest, HoldsSixtyThreeRecordsOfThirteenBytesInEightHundredThirtyTwo) {
    ringbufferclass ring(832);
    ASSERT_EQ(ring.Size(), 832);
    // Each record continues where the last one stopped, so the ring holds one unbroken byte
    // sequence modulo 256. A record shifted by a single byte would show up when read back.
    for (int i = 0; i < 63; ++i) ring.Put(Bytes(13, uint8_t(i * 13)).data(), 13);
    EXPECT_EQ(ring.Count(), 819);
    // One byte stays free: 832 - 1 - 819 = 12, one too few for another record of 13.
    EXPECT_EQ(ring.Space(), 12);
    EXPECT_EQ(ErrorLogCount(), 0);

    ring.Put(Bytes(13, 0xEE).data(), 13);
    // A refused Put logs one entry for the whole call. ASSERT stops the test here, before Entry(0)
    // could read an entry that isn't there.
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_EQ(Entry(0), "2 ringbufferclass::Put(): overflow!");
    EXPECT_EQ(ring.Count(), 819);

    std::vector<uint8_t> out(13);
    ring.Get(out.data(), 13);
    EXPECT_EQ(out, Bytes(13, 0));
    // Offsets 819 to 831 take this record, which ends exactly at the end of the storage.
    ring.Put(Bytes(13, 0xA0).data(), 13);  // room again
    EXPECT_EQ(ErrorLogCount(), 1);
    for (int i = 1; i < 63; ++i) {
        ring.Get(out.data(), 13);
        ASSERT_EQ(out, Bytes(13, uint8_t(i * 13))) << "record " << i;
    }
    ring.Get(out.data(), 13);
    EXPECT_EQ(out, Bytes(13, 0xA0));
    EXPECT_EQ(ring.Count(), 0);
}

struct wrapcase_t {
    const char* name;
    int size;
    int advance;  // bytes put and taken first, to place both indices
    int length;   // then put and got
};
void PrintTo(const wrapcase_t& c, std::ostream* os) {
    *os << c.name;
}

class RingWrap : public RingTest, public ::testing::WithParamInterface<wrapcase_t> {};

TEST_P(RingWrap, BytesComeOutInPutOrder) {
    const auto& c = GetParam();
    ringbufferclass ring(c.size);
    // The extra byte keeps the vector from being empty when advance is 0, so data() points at real
    // storage.
    std::vector<uint8_t> scratch(size_t(c.advance) + 1);
    ring.Put(scratch.data(), c.advance);
    ring.Get(scratch.data(), c.advance);
    const auto in = Bytes(c.length, 1);
    ring.Put(in.data(), c.length);
    EXPECT_EQ(ring.Count(), c.length);
    std::vector<uint8_t> peeked(size_t(c.length)), out(size_t(c.length));
    ring.Peek(peeked.data(), c.length);
    // A second Peek would return later bytes if the first had moved the read index.
    ring.Peek(peeked.data(), c.length);
    EXPECT_EQ(peeked, in);
    EXPECT_EQ(ring.Count(), c.length) << "Peek removes nothing";
    ring.Get(out.data(), c.length);
    EXPECT_EQ(out, in);
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(ErrorLogCount(), 0);
    // The indices are consistent afterwards: a full load still fits.
    const auto full = Bytes(c.size - 1, 7);
    // This load starts at (advance + length) % 16, so it wraps at a different place from the first
    // one. For CrossesTheEnd that is offset 5.
    ring.Put(full.data(), c.size - 1);
    std::vector<uint8_t> back(full.size());
    ring.Get(back.data(), c.size - 1);
    EXPECT_EQ(back, full);
}

// With size 16, CrossesTheEnd puts 4 bytes at offsets 12 to 15 and 5 at 0 to 4. FullAcrossTheEnd
// puts 7 at 9 to 15 and 8 at 0 to 7, leaving only offset 8 free. The last argument turns each name
// into part of the test's name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, RingWrap,
                         ::testing::Values(wrapcase_t{"EndsExactlyAtTheEnd", 16, 10, 6},
                                           wrapcase_t{"CrossesTheEnd", 16, 12, 9},
                                           wrapcase_t{"StartsAtTheLastByte", 16, 15, 5},
                                           wrapcase_t{"FillsFromTheStart", 16, 0, 15},
                                           wrapcase_t{"FullAcrossTheEnd", 16, 9, 15}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RingTest, RefusalsLeaveBufferAndDestinationAlone) {
    ringbufferclass ring(16);
    std::vector<uint8_t> out(4, 0x55);
    ring.Get(out.data(), 1);
    ring.Peek(out.data(), 4);
    EXPECT_EQ(out, std::vector<uint8_t>(4, 0x55));
    ring.Put(Bytes(3, 9).data(), 3);
    // Three bytes are waiting and four are asked for: none is delivered, not even the three.
    ring.Get(out.data(), 4);
    EXPECT_EQ(out, std::vector<uint8_t>(4, 0x55));
    EXPECT_EQ(ring.Count(), 3);
    ring.Put(out.data(), 0);
    ring.Put(out.data(), -5);  // ignored without a word
    EXPECT_EQ(ring.Count(), 3);
    // The space is 16 - 1 - 3 = 12.
    ring.Put(Bytes(13, 0).data(), 13);  // one more than the space
    EXPECT_EQ(ring.Count(), 3);
    ASSERT_EQ(ErrorLogCount(), 4);
    EXPECT_EQ(Entry(0), "2 ringbufferclass::Get(): underflow!");
    EXPECT_EQ(Entry(1), "2 ringbufferclass::Peek(): underflow!");
    EXPECT_EQ(Entry(2), "2 ringbufferclass::Get(): underflow!");
    EXPECT_EQ(Entry(3), "2 ringbufferclass::Put(): overflow!");
}

struct alloccase_t {
    int requested;
    int limit;
    // The request is lowered by 1024 until it fits the limit: 5000 with limit 1000 ends at 5000 -
    // 4 * 1024 = 904. When it drops below zero the ring has size 0, yet the warning still quotes
    // the negative figure, as in 832 - 1024 = -192. A request for 0 bytes gives no warning.
    int obtained;
    const char* warning;  // null: none
};
void PrintTo(const alloccase_t& c, std::ostream* os) {
    *os << c.requested << " bytes, limit " << c.limit;
}

class RingAllocation : public RingTest, public ::testing::WithParamInterface<alloccase_t> {};

TEST_P(RingAllocation, FallsBackByKilobytesAndSaysSo) {
    const auto& c = GetParam();
    ringbufferclass::SetAllocationLimit(c.limit);
    ringbufferclass ring(c.requested);
    EXPECT_EQ(ring.Size(), c.obtained);
    if (c.warning) {
        ASSERT_EQ(ErrorLogCount(), 1);
        EXPECT_EQ(Entry(0), c.warning);
    } else {
        EXPECT_EQ(ErrorLogCount(), 0);
    }
    // Drops the allocation warning so the refusals below are counted from zero.
    ResetErrorLog();
    if (c.obtained == 0) {
        // Holds nothing: every Put is refused, every Get is an underflow.
        uint8_t b[13] = {};
        ring.Put(b, 13);
        ring.Get(b, 1);
        EXPECT_EQ(ring.Count(), 0);
        ASSERT_EQ(ErrorLogCount(), 2);
        EXPECT_EQ(Entry(0), "2 ringbufferclass::Put(): overflow!");
        EXPECT_EQ(Entry(1), "2 ringbufferclass::Get(): underflow!");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RingAllocation,
    ::testing::Values(
        alloccase_t{832, -1, 832, nullptr},
        alloccase_t{5000, 1000, 904, "1 ring: only 904 b buffer allocated! (5000 req.)"},
        alloccase_t{5000, 3000, 2952, "1 ring: only 2952 b buffer allocated! (5000 req.)"},
        alloccase_t{832, 0, 0, "1 ring: only -192 b buffer allocated! (832 req.)"},
        alloccase_t{0, -1, 0, nullptr}));

using EventManagerTest = RingTest;

TEST_F(EventManagerTest, EmptyQueueGivesTheNoneRecord) {
    eventmanager_c events;
    EXPECT_EQ(events.Pending(), 0);
    const event_t e = events.GetEvent();
    // The int{} copy makes kind compare and print as a number, not as a character.
    EXPECT_EQ(int{e.kind}, EVENT_NONE);
    EXPECT_EQ(int{e.x}, 0);
    EXPECT_EQ(int{e.y}, 0);
    EXPECT_EQ(int{e.buttons}, 0);
    EXPECT_EQ(ErrorLogCount(), 0) << "an empty queue is not an error";
}

TEST_F(EventManagerTest, SixtyThreeRecordsWaitInOrderAndTheNextIsRefused) {
    eventmanager_c events;
    for (int i = 0; i < 64; ++i) {
        event_t e;
        e.kind = uint8_t(i % 7);
        e.x = i;
        e.y = -i;
        e.buttons = i * 3;
        events.PutEvent(e);
    }
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_EQ(Entry(0), "2 ringbufferclass::Put(): overflow!");
    // Pending counts bytes, not events: 63 records of 13 make 819.
    EXPECT_EQ(events.Pending(), 63 * 13);
    for (int i = 0; i < 63; ++i) {
        const event_t e = events.GetEvent();
        ASSERT_EQ(int{e.kind}, i % 7);
        ASSERT_EQ(int{e.x}, i);
        ASSERT_EQ(int{e.y}, -i);
        ASSERT_EQ(int{e.buttons}, i * 3);
    }
    // The refused 64th record left no partial bytes behind, so the queue is now empty.
    EXPECT_EQ(int{events.GetEvent().kind}, EVENT_NONE);
}

}  // namespace
