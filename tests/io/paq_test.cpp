#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archives.h"
#include "base/errorlog.h"
#include "io/binfpaq.h"
#include "io/endian.h"
#include "io/kpaq.h"
#include "io/memfile.h"
#include "kpaq/paqencoder.h"
#include "recfile.h"
#include "samples.h"
#include "support/logged.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Five nodes: 0 -> (1: 'A' | 2), 2 -> (3: run of four 'B' | 4: match of three).
bytes_t Block(uint32_t symbols, std::vector<uint8_t> bitstream, uint16_t literal = 0x41) {
    bytes_t b = {0,    0, 0, 0, 5, 0, 0, 0, 1,    0,    2, 0, 0, 0,
                 0x41, 0, 1, 0, 2, 0, 0, 0, 0x42, 0x81, 0, 0, 0, 0xC0};
    PutLE32(&b[KPAQ_SYMBOL_COUNT], symbols);
    PutLE16(&b[KPAQ_MEMBER_HEADER + KPAQ_NODE_SIZE + 2], literal);  // node 1's symbol
    b.insert(b.end(), bitstream.begin(), bitstream.end());
    return b;
}

TEST(DecodeMember, DecodesTheCodeTreeAndTheContext) {
    struct Case {
        const char* what;
        bytes_t stored;
        int32_t size;
        bool ok;
        bytes_t content;  // checked when ok
        std::vector<std::string> log;
    };
    // Node 0 steps forward to node 1 on either bit, node 1 back to node 0.
    const bytes_t loop = {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x55};
    const Case cases[] = {
        {"four literals and a match over its own output",
         Block(5, {0x30}),
         7,
         true,
         bytes_t(7, 0x41),
         {}},
        {"a literal and a run", Block(2, {0x02}), 5, true, {0x41, 0x42, 0x42, 0x42, 0x42}, {}},
        // Four literals and two matches, in a stream long enough for whole-word reads.
        // The second match looks for the copied bytes' context among the literals': it
        // finds it only if each literal was hashed as the byte it produced.
        {"a literal's length bits mean nothing: it produces and hashes its byte",
         Block(6, {0xF0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x3F41),
         10,
         true,
         bytes_t(10, 0x41),
         {}},
        {"a match without a prediction", Block(3, {0x0C}), 5, false, {}, {"hashlookup failed"}},
        // The missing prediction is told even though the match would not fit either.
        {"a match without a prediction that would also run past the size",
         Block(3, {0x0C}),
         4,
         false,
         {},
         {"hashlookup failed"}},
        {"an empty member whose node table runs past the stored bytes",
         {0, 0, 0, 0, 9, 0, 0, 0},
         0,
         true,
         {},
         {}},
        {"the same claiming a symbol", {1, 0, 0, 0, 9, 0, 0, 0}, 0, false, {}, {}},
        {"an empty member of no symbols", Block(0, {0x30}), 0, true, {}, {}},
        {"a one-leaf match: nothing is predicted yet",
         {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x00, 0xC0, 0},
         9,
         false,
         {},
         {"hashlookup failed"}},
        {"no bit stream at all", Block(5, {}), 7, false, {}, {}},
        {"more symbols than the content holds", Block(6, {0x30}), 7, false, {}, {}},
        {"fewer symbols than the content needs", Block(4, {0x30}), 7, false, {}, {}},
        {"a match that runs past the size", Block(5, {0x30}), 6, false, {}, {}},
        {"a run that runs past the size", Block(2, {0x02}), 4, false, {}, {}},
        {"bits run out inside a code", Block(9, {0x95}), 40, false, {}, {}},
        {"a step out of the node table",
         {1, 0, 0, 0, 1, 0, 0, 0, 0x10, 0, 0x10, 0, 0},
         1,
         false,
         {},
         {}},
        {"a node table longer than the block",
         {1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0x41, 0},
         1,
         false,
         {},
         {}},
        {"steps that lead round in a circle", loop, 1, false, {}, {}},
        {"a header cut short", {1, 0, 0, 0, 1}, 1, false, {}, {}},
        {"one leaf: runs without reading bits",
         {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x5A, 0xBF, 0},
         198,
         true,
         bytes_t(198, 0x5A),
         {}},
        {"one leaf: runs that overshoot the size",
         {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x5A, 0xBF, 0},
         197,
         false,
         {},
         {}},
        {"one leaf: literals, exactly as many as the size",
         {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x41, 0x00, 0},
         5,
         true,
         bytes_t(5, 0x41),
         {}},
        {"one leaf: fewer literals than the size",
         {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x41, 0x00, 0},
         5,
         false,
         {},
         {}},
        {"one leaf: four billion literals for a large member",
         {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0x41, 0x00, 0},
         48 << 20,
         false,
         {},
         {}},
        {"one leaf that produces nothing, four billion times",
         {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0x40, 0},
         1,
         false,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetErrorLog();
        bytes_t out(static_cast<size_t>(c.size) + 1, 0xEE);
        EXPECT_EQ(DecodeMember(c.stored.data(), static_cast<int32_t>(c.stored.size()), out.data(),
                               c.size),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes_t(out.begin(), out.begin() + c.size), c.content);
        }
        EXPECT_EQ(out[c.size], 0xEE);  // nothing written past the size
        EXPECT_EQ(Messages(), c.log);
    }
    uint8_t one = 0;
    EXPECT_FALSE(DecodeMember(nullptr, 10, &one, 1));
    EXPECT_FALSE(DecodeMember(Block(5, {0x30}).data(), 29, nullptr, 7));
}

// Each member starts with no predictions, however many members came before. The first
// member leaves the context of three 'B's; the ones after it never make it, and the last,
// three 'B' literals and a match, must find no prediction. Decoders that number their
// members to tell old entries apart reuse the first one's number 65535 members later, so
// the last comes at every such distance once.
TEST(DecodeMember, NoMemberSeesTheContextOfAnEarlierOne) {
    const bytes_t first = Block(2, {0x02});  // 'A' and a run of four 'B'
    const bytes_t between = Block(5, {0x30});
    const bytes_t last = Block(4, {0x18}, 0x42);
    bytes_t out(7);
    for (int distance : {65534, 65535, 65536}) {
        SCOPED_TRACE(distance);
        ASSERT_TRUE(DecodeMember(first.data(), static_cast<int32_t>(first.size()), out.data(), 5));
        for (int member = 1; member < distance; ++member) {
            ASSERT_TRUE(
                DecodeMember(between.data(), static_cast<int32_t>(between.size()), out.data(), 7));
        }
        ResetErrorLog();
        EXPECT_FALSE(DecodeMember(last.data(), static_cast<int32_t>(last.size()), out.data(), 6));
        EXPECT_EQ(Messages(), std::vector<std::string>{"hashlookup failed"});
    }
}

// A tree that is a chain: the literal d has the code of d one-bits and a zero (the deepest,
// of depth bits, has no zero). Codes longer than any lookup step go on bit by bit, in the
// middle of the bit stream and at its very end, in small and in large members.
TEST(DecodeMember, CodesOfEveryLengthUpToTwentyFourBits) {
    constexpr int depth = 24;
    for (const int count : {300, 1000, 6000}) {
        SCOPED_TRACE(count);
        bytes_t stored(8);
        PutLE32(&stored[KPAQ_SYMBOL_COUNT], static_cast<uint32_t>(count));
        const int nodes = 2 * depth + 1;
        PutLE16(&stored[KPAQ_NODE_COUNT], nodes);
        // Node 2d is the d-th internal node, 2d + 1 its leaf; node 2 x depth the deepest leaf.
        for (int d = 0; d < depth; ++d) {
            stored.insert(stored.end(), {1, 0, 2, 0});  // 0: the leaf, 1: go on
            stored.insert(stored.end(), {0, 0, static_cast<uint8_t>('a' + d), 0});
        }
        stored.insert(stored.end(), {0, 0, static_cast<uint8_t>('a' + depth), 0});
        bytes_t want;
        uint64_t acc = 0;
        int filled = 0;
        uint32_t seed = 5;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Mostly short codes, now and then a long one, the last one the longest.
            int d = (seed >> 16) % 7 == 0 ? static_cast<int>((seed >> 20) % (depth + 1))
                                          : static_cast<int>((seed >> 20) % 4);
            if (i == count - 1) d = depth;
            want.push_back(static_cast<uint8_t>('a' + d));
            for (int b = 0; b < d; ++b) {
                acc |= uint64_t{1} << filled++;
            }
            if (d < depth) ++filled;  // the zero
            while (filled >= 8) {
                stored.push_back(static_cast<uint8_t>(acc));
                acc >>= 8;
                filled -= 8;
            }
        }
        if (filled > 0) stored.push_back(static_cast<uint8_t>(acc));
        bytes_t out(want.size());
        ResetErrorLog();
        ASSERT_TRUE(DecodeMember(stored.data(), static_cast<int32_t>(stored.size()), out.data(),
                                 static_cast<int32_t>(out.size())));
        EXPECT_EQ(out, want);
        // One bit short, the last code is cut.
        EXPECT_FALSE(DecodeMember(stored.data(), static_cast<int32_t>(stored.size()) - 1,
                                  out.data(), static_cast<int32_t>(out.size())));
    }
}

// Stretches that repeat a short pattern, for every period up to twelve, between bits of
// noise, the last of them running to the end: matches copied from close behind.
bytes_t Periodic() {
    bytes_t out;
    uint32_t seed = 7;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (int round = 0; round < 3; ++round) {
        for (int period = 1; period <= 12; ++period) {
            for (int i = 0; i < 5; ++i) out.push_back(next());
            bytes_t pattern(static_cast<size_t>(period));
            for (uint8_t& b : pattern) b = next();
            const int length = 60 + 17 * period + 5 * round;
            for (int i = 0; i < length; ++i)
                out.push_back(pattern[static_cast<size_t>(i % period)]);
        }
    }
    return out;
}

TEST(EncodeMember, ContentDecodesBackAndShrinksWhereItCan) {
    struct Case {
        const char* what;
        bytes_t content;
        double atMost;  // coded size as a share of the content; 0: must be stored
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"one byte", {42}, 0},
        {"noise", samples::Noise(5000), 0},
        {"runs", samples::Runs(50000), 0.2},
        {"one value", bytes_t(6600, 0), 0.05},
        {"text", samples::Text(60000), 0.5},
        {"picture with alpha", samples::Picture(128, 96), 0.9},
        {"module", samples::Module(8, 20000), 0.8},
        {"patterns of every period up to twelve", Periodic(), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t size = static_cast<int32_t>(c.content.size());
        bytes_t coded;
        const bool packed = EncodeMember(c.content.data(), size, coded);
        EXPECT_EQ(packed, c.atMost > 0);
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

TEST(PaqArchive, SetArchiveRefusesWhatIsNoArchive) {
    const auto claiming = [](uint32_t count) {
        bytes_t image = fixture::Kpaq({{"A", {1, 2, 3}}});
        fixture::EditPaqHeader(image, [&](paqheader_t& h) { h.SetCount(count); });
        return image;
    };
    const bytes_t twoClaimed = claiming(2);
    const bytes_t huge = claiming(0xFFFFFFFF);
    const bytes_t wrapping = claiming(0x9D89D89E);  // 26 x (N + 1) wraps to a small 32-bit number
    struct Case {
        const char* what;
        bytes_t archive;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, "paq::setArchive: ERROR - could not read archive header"},
        {"short header",
         {'K', 'P', 'A', 'Q', 1},
         "paq::setArchive: ERROR - could not read archive header"},
        {"wrong signature",
         {'K', 'P', 'A', 'X', 1, 0, 0, 0},
         "paq::setArchive: ERROR - file doesn't seem to be in PAQ format"},
        {"no entries",
         {'K', 'P', 'A', 'Q', 0, 0, 0, 0},
         "paq::setArchive: ERROR - couldn't read archive directory"},
        {"a directory cut short", twoClaimed,
         "paq::setArchive: ERROR - couldn't read archive directory"},
        {"an entry count of four billion", huge,
         "paq::setArchive: ERROR - couldn't read archive directory"},
        {"an entry count whose size wraps", wrapping,
         "paq::setArchive: ERROR - couldn't read archive directory"},
        {"a valid archive", fixture::Kpaq({{"A", {1, 2, 3}}}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetErrorLog();
        memfile archive;
        archive.open(c.archive.data(), static_cast<int32_t>(c.archive.size()));
        paq member;
        EXPECT_EQ(member.setArchive(&archive), c.message ? 0 : 1);
        if (c.message) {
            ASSERT_EQ(ErrorLogCount(), 1);
            EXPECT_EQ(ErrorLogEntry(0).level, ERR_WARNING);
            EXPECT_STREQ(ErrorLogEntry(0).module, "binfpaq");
            EXPECT_STREQ(ErrorLogEntry(0).message, c.message);
        } else {
            EXPECT_EQ(ErrorLogCount(), 0);
        }
    }

    ResetErrorLog();
    recfile sequential(fixture::Kpaq({{"A", {1, 2, 3}}}));
    sequential.open(BF_READ);
    sequential.getU8();
    paq member;
    EXPECT_EQ(member.setArchive(&sequential), 0);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"paq::setArchive: ERROR - archive file is not seekable"});
}

class PaqMember : public testing::Test {
  protected:
    void SetUp() override { ResetErrorLog(); }
    int Open(const bytes_t& image, const char* name) {
        bytes = image;
        archive.open(bytes.data(), static_cast<int32_t>(bytes.size()));
        member.setArchive(&archive);
        return member.openMember(name);
    }
    bytes_t Content() {
        bytes_t v(static_cast<size_t>(member.control(CTL_LENGTH, nullptr, 0)));
        EXPECT_EQ(member.read(v.data(), static_cast<int32_t>(v.size())),
                  static_cast<int32_t>(v.size()));
        return v;
    }
    fixture::scratchdir_t dir;
    bytes_t bytes;
    memfile archive;
    paq member;
};

TEST_F(PaqMember, NamesAreMatchedByTheirLastComponentInUpperCase) {
    const bytes_t image = fixture::Kpaq({{"FONT.TGA", samples::Text(3000)},
                                         {"001.JPG", {1, 2, 3}},
                                         {"001.JPG", {4, 5, 6, 7}},
                                         {"mixed.Case", {9}}});
    struct Case {
        const char* name;
        int result;
        bytes_t content;
    };
    const Case cases[] = {
        {"font.tga", 0, samples::Text(3000)},
        {"001.JPG", 0, {4, 5, 6, 7}},  // the later of two entries
        {"C:\\SHOW\\photos/001.jpg", 0, {4, 5, 6, 7}},
        {"d:001.jpg", 0, {4, 5, 6, 7}},
        {"mixed.case", -1, {}},  // entries are stored in upper case; this one is not
        {"missing.tga", -1, {}},
        {"", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(image, c.name), c.result);
        if (c.result == 0) {
            EXPECT_EQ(Content(), c.content);
        }
    }
    EXPECT_EQ(ErrorLogCount(), 0);
}

TEST_F(PaqMember, ServesTheContentAndStopsAtItsEnd) {
    const bytes_t content = samples::Picture(40, 30);
    ASSERT_EQ(Open(fixture::Kpaq({{"P.TGA", content}}), "p.tga"), 0);
    ASSERT_NE(member.Entry(0), nullptr);
    EXPECT_EQ(member.Entry(0)->flags, PAQ_COMPRESSED);  // the fixture did compress it
    EXPECT_EQ(member.getMode(), BF_OPEN | BF_READ | BF_SEEK);
    EXPECT_EQ(member.control(CTL_SETBUFFER, nullptr, 65536), 1);
    EXPECT_EQ(Content(), content);
    uint8_t extra[4];
    EXPECT_EQ(member.read(extra, 4), 0);
    EXPECT_EQ(member.control(CTL_READERR, nullptr, 0), 1);
    EXPECT_EQ(member.seek(18), 18);
    EXPECT_EQ(member.getU8(), content[18]);
    EXPECT_EQ(member.close(), 0);
    // A closed member can be given another one.
    EXPECT_EQ(member.openMember("P.TGA"), 0);
    EXPECT_EQ(Content(), content);
}

TEST_F(PaqMember, BrokenMembersFailWithTheirMessages) {
    bytes_t pastEnd = fixture::Kpaq({{"A", samples::Noise(100)}});
    fixture::EditPaqEntry(pastEnd, 0, [](paqentry_t& e) { e.SetStoredSize(101); });  // one beyond
    bytes_t farAway = fixture::Kpaq({{"A", samples::Noise(100)}});
    fixture::EditPaqEntry(farAway, 0, [](paqentry_t& e) { e.SetOffset(0xFFFFFF00); });
    // An uncompressed member stored one beyond the file.
    bytes_t plainPastEnd = fixture::KpaqRaw("A", 0, {1, 2, 3}, 3);
    fixture::EditPaqEntry(plainPastEnd, 0, [](paqentry_t& e) { e.SetStoredSize(4); });
    struct Case {
        const char* what;
        bytes_t image;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a match without a prediction",
         fixture::KpaqRaw("A", 1, Block(3, {0x0C}), 5),
         {"hashlookup failed", "failed. just FAILED."}},
        {"a member that decodes short",
         fixture::KpaqRaw("A", 1, Block(5, {0x30}), 8),
         {"failed. just FAILED."}},
        {"a size beyond any member",
         fixture::KpaqRaw("A", 1, Block(5, {0x30}), 0x7FFFFFFF),
         {"failed. just FAILED."}},
        {"stored bytes past the end", pastEnd, {"failed. just FAILED."}},
        {"uncompressed bytes past the end", plainPastEnd, {"failed. just FAILED."}},
        {"an offset past the end", farAway, {"failed. just FAILED."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetErrorLog();
        EXPECT_EQ(Open(c.image, "a"), -1);
        EXPECT_EQ(Messages(), c.log);
        EXPECT_EQ(member.getMode(), 0);
    }
}

TEST_F(PaqMember, AnUncompressedEntryServesOnlyWhatItStores) {
    EXPECT_EQ(Open(fixture::KpaqRaw("A", 0, {1, 2, 3}, 1000), "a"), 0);
    EXPECT_EQ(Content(), (bytes_t{1, 2, 3}));
    EXPECT_EQ(Open(fixture::KpaqRaw("A", 0, {1, 2, 3}, 2), "a"), 0);
    EXPECT_EQ(Content(), (bytes_t{1, 2}));
}

TEST_F(PaqMember, APlainFileWinsAndAnInvalidArchiveSaysNotFound) {
    fixture::WriteFile("font.tga", {7, 7, 7});
    EXPECT_EQ(Open(fixture::Kpaq({{"FONT.TGA", {1, 2, 3}}}), "font.tga"), 0);
    EXPECT_EQ(Content(), (bytes_t{7, 7, 7}));
    EXPECT_EQ(ErrorLogCount(), 0);

    EXPECT_EQ(Open({'K', 'P', 'A', 'Q', 0, 0, 0, 0}, "font.tga"), 0);  // still the plain file
    ResetErrorLog();
    EXPECT_EQ(member.openMember("mouse.tga"), -1);
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_EQ(ErrorLogEntry(0).level, ERR_FAILURE);
    EXPECT_STREQ(ErrorLogEntry(0).message, "file mouse.tga not found!");
}

}  // namespace
