/*
 * Checks LoadTGA with Targa files that MakeTga assembles byte by byte from a TgaSpec. Load runs
 * one through a memory stream and can report where the stream stopped, while some tests use a
 * recfile for sequential reading and others a file name. Accepted files are judged by single
 * pixels of the resulting 32-bit picture, refused ones by the single log entry that ExpectOneEntry
 * demands. The error log is shared, so tests reset it before a load whose entries they count.
 */
#include "gfx/tga.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "gfx_helpers.h"
#include "io/endian.h"
#include "io/memfile.h"
#include "io/recfile.h"
#include "support/testdir.h"

namespace {

// The defaults describe a file that loads: 2 x 2, 24 bits, no colour map, type 2 for uncompressed
// truecolour. The header stores the ID length in one byte, so id may hold at most 255 bytes.
struct TgaSpec {
    int w = 2, h = 2, depth = 24;
    uint8_t mapType = 0, type = 2, descriptor = 0;
    std::vector<uint8_t> id;
};

// A Targa file: header, ID field, then pixels given bottom row first as the file holds them.
std::vector<uint8_t> MakeTga(const TgaSpec& s, const std::vector<uint8_t>& pixelBytes) {
    // The header is 18 bytes, and fields not set below stay zero. The pixel bytes are appended
    // without being checked against width, height and depth, which lets tests build files that
    // claim more than they hold.
    std::vector<uint8_t> f(18, 0);
    f[0] = static_cast<uint8_t>(s.id.size());
    f[1] = s.mapType;
    f[2] = s.type;
    PutLE16(&f[12], static_cast<uint32_t>(s.w));
    PutLE16(&f[14], static_cast<uint32_t>(s.h));
    f[16] = static_cast<uint8_t>(s.depth);
    f[17] = s.descriptor;
    f.insert(f.end(), s.id.begin(), s.id.end());
    f.insert(f.end(), pixelBytes.begin(), pixelBytes.end());
    return f;
}

std::unique_ptr<image_c> Load(const std::vector<uint8_t>& file, int32_t* endPos = nullptr) {
    memfile stream;
    stream.open(file.data(), static_cast<int32_t>(file.size()));
    std::unique_ptr<image_c> img(LoadTGA(stream));
    // The position is asked for after the load and before the local stream goes away.
    if (endPos) *endPos = stream.control(CTL_POS, nullptr, 0);
    return img;
}

void ExpectOneEntry(const char* module, const char* message) {
    // Returns before entry 0 is read when the log is empty.
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_EQ(ErrorLogEntry(0).level, ERR_FAILURE);
    EXPECT_STREQ(ErrorLogEntry(0).module, module);
    EXPECT_STREQ(ErrorLogEntry(0).message, message);
}

// Bottom row in the file: black, blue 1; top row: white, green.
const std::vector<uint8_t> PIXELS24 = {0, 0, 0, 1, 0, 0, 255, 255, 255, 0, 200, 0};

// Pixels are stored blue, green, red, so 0, 200, 0 becomes 0xFF00C800. Only exact black gets alpha
// 0; the neighbour with blue 1 stays opaque.
TEST(LoadTGA, TwentyFourBitIsKeyedOnPureBlackAndFlipped) {
    ResetErrorLog();
    int32_t end = 0;
    std::vector<uint8_t> file = MakeTga({}, PIXELS24);
    file.insert(file.end(), {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N'});  // a footer
    auto img = Load(file, &end);
    ASSERT_TRUE(img);
    EXPECT_EQ(ErrorLogCount(), 0);
    EXPECT_EQ(img->width, 2);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(img->bpp, 32);
    // The file's first row is the picture's bottom one, so its first three bytes land at (0, 1).
    EXPECT_EQ(PixelAt(*img, 0, 1), 0x00000000u);
    EXPECT_EQ(PixelAt(*img, 1, 1), 0xFF000001u);
    EXPECT_EQ(PixelAt(*img, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(*img, 1, 0), 0xFF00C800u);
    EXPECT_EQ(end, 18 + 12);  // just after the pixel data, the footer unread
}

TEST(LoadTGA, ThirtyTwoBitKeepsItsAlpha) {
    ResetErrorLog();
    TgaSpec s;
    s.w = 3;
    s.h = 1;
    s.depth = 32;
    // Each pixel is blue, green, red, alpha: 10, 20, 30, 64 reads as 0x401E140A. The second pixel
    // keeps its colour even though its alpha is 0.
    auto img = Load(MakeTga(s, {0, 0, 0, 255, 1, 2, 3, 0, 10, 20, 30, 64}));
    ASSERT_TRUE(img);
    EXPECT_EQ(PixelAt(*img, 0, 0), 0xFF000000u);  // black is not keyed
    EXPECT_EQ(PixelAt(*img, 1, 0), 0x00030201u);
    EXPECT_EQ(PixelAt(*img, 2, 0), 0x401E140Au);
}

// Even with the top-left origin bit set, the rows are taken as bottom first, so each variant must
// equal the plain file's picture.
TEST(LoadTGA, IdFieldAndOriginBitDoNotChangeThePicture) {
    const auto reference = Load(MakeTga({}, PIXELS24));
    ASSERT_TRUE(reference);
    struct Case {
        const char* name;
        uint8_t descriptor;
        std::vector<uint8_t> id;
    } cases[] = {
        {"id of 5 bytes", 0, {9, 9, 9, 9, 9}},
        {"top-left origin bit", 0x20, {}},
        {"attribute bits", 0x0F, {}},
        {"longest id", 0, std::vector<uint8_t>(255, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetErrorLog();
        TgaSpec s;
        s.descriptor = c.descriptor;
        s.id = c.id;
        auto img = Load(MakeTga(s, PIXELS24));
        ASSERT_TRUE(img);
        EXPECT_EQ(ErrorLogCount(), 0);
        // 16 bytes are the whole picture: 2 x 2 pixels of 4 bytes.
        EXPECT_EQ(std::memcmp(img->pixels, reference->pixels, 16), 0);
    }
}

TEST(LoadTGA, IdFieldIsSkippedOnASequentialStreamToo) {
    ResetErrorLog();
    TgaSpec s;
    s.id = {1, 2, 3};
    recfile stream(MakeTga(s, PIXELS24));
    stream.open(BF_READ);
    std::unique_ptr<image_c> img(LoadTGA(stream));
    ASSERT_TRUE(img);
    // This pixel comes out right only if exactly the three ID bytes were passed over; one more or
    // less would shift the colour bytes.
    EXPECT_EQ(PixelAt(*img, 1, 1), 0xFF000001u);
}

// Where a row breaks two rules, the message shows which check comes first. Map type 1 with type 10
// is reported for the map, and type 3 with 8 bits for the type rather than the depth. The
// interleave flags are the top two descriptor bits, 0x40 and 0x80.
TEST(LoadTGA, RefusalsInTheirOrder) {
    struct Case {
        const char* name;
        TgaSpec spec;
        const char* message;
    } cases[] = {
        {"colour map before type", {2, 2, 24, 1, 10, 0, {}}, "not a truecolor tga"},
        {"colour-mapped", {2, 2, 24, 1, 1, 0, {}}, "not a truecolor tga"},
        {"run-length encoded", {2, 2, 24, 0, 10, 0, {}}, "not an uncompressed tga"},
        {"greyscale", {2, 2, 8, 0, 3, 0, {}}, "not an uncompressed tga"},
        {"16 bits", {2, 2, 16, 0, 2, 0, {}}, "bpp (16) not 24 or 32"},
        {"0 bits", {2, 2, 0, 0, 2, 0, {}}, "bpp (0) not 24 or 32"},
        {"interleaved 2-way", {2, 2, 24, 0, 2, 0x40, {}}, "tga is interleaved"},
        {"interleaved 4-way", {2, 2, 24, 0, 2, 0x80, {}}, "tga is interleaved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetErrorLog();
        EXPECT_FALSE(Load(MakeTga(c.spec, PIXELS24)));
        ExpectOneEntry("LoadTGA(binfile&)", c.message);
    }
}

TEST(LoadTGA, ShortFilesFail) {
    const std::vector<uint8_t> whole = MakeTga({}, PIXELS24);
    TgaSpec huge;
    huge.w = huge.h = 65535;
    huge.depth = 32;
    TgaSpec longId;
    longId.id = std::vector<uint8_t>(200, 1);
    std::vector<uint8_t> idCut = MakeTga(longId, {});
    // Keeps the header and 50 of the 200 ID bytes that the header announces.
    idCut.resize(18 + 50);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {"empty", {}, "header read error"},
        {"17 header bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 17),
         "header read error"},
        {"last byte missing", std::vector<uint8_t>(whole.begin(), whole.end() - 1),
         "error while reading"},
        {"no pixel data", std::vector<uint8_t>(whole.begin(), whole.begin() + 18),
         "error while reading"},
        {"id field cut", idCut, "error while reading"},
        // Claims 16 GB of pixels in a few bytes: refused before anything is allocated.
        {"huge claim", MakeTga(huge, PIXELS24), "error while reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetErrorLog();
        EXPECT_FALSE(Load(c.file));
        ExpectOneEntry("LoadTGA(binfile&)", c.message);
    }
}

// The same missing last byte as in the table above, 29 of 30 bytes, read through a recfile instead
// of a memfile. The outcome must be the same: no picture and one entry.
TEST(LoadTGA, PixelDataEndingMidPictureOnASequentialStream) {
    ResetErrorLog();
    std::vector<uint8_t> file = MakeTga({}, PIXELS24);
    file.pop_back();
    recfile stream(file);
    stream.open(BF_READ);
    EXPECT_EQ(LoadTGA(stream), nullptr);
    ExpectOneEntry("LoadTGA(binfile&)", "error while reading");
}

// A zero width or height is no error: the result is a picture with those sizes and an empty log.
TEST(LoadTGA, ZeroSizeGivesAnEmptyPicture) {
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        ResetErrorLog();
        TgaSpec s;
        s.w = w;
        s.h = h;
        s.id = {7, 7, 7};
        // Pixel bytes follow, and none of them may be taken: the stream stays right after
        // the header and its ID field.
        int32_t end = -1;
        auto img = Load(MakeTga(s, PIXELS24), &end);
        ASSERT_TRUE(img);
        EXPECT_EQ(ErrorLogCount(), 0);
        EXPECT_EQ(img->width, w);
        EXPECT_EQ(img->height, h);
        // 18 header bytes and 3 ID bytes put the end at 21. The variable started at -1, a value no
        // correct load leaves.
        EXPECT_EQ(end, 18 + 3) << w << "x" << h;
    }
}

// A plain file of the asked name is what OpenAsset finds first.
TEST(LoadTGA, ByNameFromAPlainFile) {
    ResetErrorLog();
    const testdir_t here(testdir_t::ENTER);
    const char* name = "picture.tga";
    const auto file = MakeTga({}, PIXELS24);
    // The unnamed stream closes at the semicolon, so the bytes are on disk before the load by
    // name.
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    std::unique_ptr<image_c> img(LoadTGA(name));
    std::remove(name);
    ASSERT_TRUE(img);
    EXPECT_EQ(ErrorLogCount(), 0);
    EXPECT_EQ(PixelAt(*img, 1, 1), 0xFF000001u);
}

TEST(LoadTGA, MissingNameIsReported) {
    ResetErrorLog();
    EXPECT_EQ(LoadTGA("no-such-picture.tga"), nullptr);
    // Differs in module text from failures of the stream overload, which log as
    // "LoadTGA(binfile&)".
    ExpectOneEntry("LoadTGA(char*);", "unable to open no-such-picture.tga");
}

}  // namespace
