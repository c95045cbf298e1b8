/*
 * Checks LoadJPG by handing it JPEG files built in memory and comparing the picture with what
 * ReferenceDecode makes of the same bytes. Decode runs one load over a memory stream and keeps the
 * picture and the stream's mode; ExpectSameAsReference then compares pixels and ExpectEntries the
 * error log. The error log is shared state that outlives a load, so it is reset before the loads
 * whose entries are counted. Damaged or oversized inputs are made by cutting a good file or by
 * patching its frame header with WithSize. The last two tests go through the overload that takes a
 * file name.
 */
#include "gfx/jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "gfx_helpers.h"
#include "io/memfile.h"
#include "jpeg_fixture.h"
#include "support/testdir.h"

namespace {

// The picture is owned here and is null when the load was refused, so tests check it before
// looking at pixels.
struct decoded_t {
    std::unique_ptr<image_c> picture;
    int32_t modeAfter = -1;  // the stream's mode after the load: 0 once closed
};

decoded_t Decode(const std::vector<uint8_t>& file) {
    memfile stream;
    stream.open(file.data(), static_cast<int32_t>(file.size()));
    stream.control(CTL_SETBUFFER, nullptr, 65536);
    decoded_t d;
    d.picture.reset(LoadJPG(stream));
    // Read while the local stream still exists: it is destroyed on return, and callers have no
    // other way to learn whether the load closed it.
    d.modeAfter = stream.getMode();
    return d;
}

// Our picture against the library's own decode of the same bytes: exact, opaque, and
// a one-channel file spread over all three channels.
void ExpectSameAsReference(const image_c& img, const std::vector<uint8_t>& file) {
    const jpegreference_t ref = ReferenceDecode(file);
    // The loop below takes its bounds from the reference, so a picture of another size has to stop
    // here before PixelAt is asked for pixels it lacks. The ASSERT leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(img.width, ref.width);
    ASSERT_EQ(img.height, ref.height);
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            // Samples are packed without row padding. In a 33 pixel wide file with 3 components,
            // pixel (2, 1) starts at (33 + 2) * 3 = 105. The cast makes the product a size_t, so
            // it cannot overflow an int.
            const uint8_t* s =
                &ref.samples[(static_cast<size_t>(y) * ref.width + x) * ref.components];
            // With one component s[0] serves all three channels; reading s[1] there would take the
            // neighbouring pixel.
            const uint32_t r = s[0], g = s[ref.components == 3 ? 1 : 0],
                           b = s[ref.components == 3 ? 2 : 0];
            // Samples 10, 20, 30 give 0xFF0A141E: alpha on top, then red, green and blue.
            const uint32_t want = 0xFF000000u | r << 16 | g << 8 | b;
            // The counter rises only on a mismatch, and only the first three are reported. The
            // test has failed by then, and a wholly wrong picture does not flood the output.
            if (PixelAt(img, x, y) != want && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
}

// Entries must match in number and order, and each must be a failure. The count is asserted first
// because the loop runs to the log's length and indexes the expected list with it.
void ExpectEntries(const std::vector<std::pair<const char*, std::string>>& entries) {
    ASSERT_EQ(ErrorLogCount(), static_cast<int>(entries.size()));
    for (int i = 0; i < ErrorLogCount(); ++i) {
        EXPECT_EQ(ErrorLogEntry(i).level, ERR_FAILURE);
        EXPECT_STREQ(ErrorLogEntry(i).module, entries[i].first);
        EXPECT_EQ(std::string(ErrorLogEntry(i).message), entries[i].second);
    }
}

TEST(LoadJPG, APhotographIsFullSizeOpaqueAndAsTheLibraryDecodesIt) {
    ResetErrorLog();
    jpegspec_t spec;
    spec.width = 640;
    spec.height = 480;
    const auto file = MakeJpeg(spec);
    const decoded_t d = Decode(file);
    ASSERT_TRUE(d.picture);
    EXPECT_EQ(d.picture->width, 640);
    EXPECT_EQ(d.picture->height, 480);
    EXPECT_EQ(d.picture->bpp, 32);
    EXPECT_EQ(d.modeAfter, 0);
    EXPECT_EQ(ErrorLogCount(), 0);
    ExpectSameAsReference(*d.picture, file);
}

TEST(LoadJPG, FileVariantsDecodeAsTheLibraryDecodesThem) {
    // The specs are positional. After width and height, the fourth value selects progressive, the
    // fifth restart markers, the sixth the component count and the seventh the APP segment's size;
    // a trailing true asks for 4:4:4.
    struct Case {
        const char* name;
        jpegspec_t spec;
    } cases[] = {
        {"odd size", {33, 17, 85, false, 0, 3, 0, 2}},
        {"progressive", {200, 120, 85, true, 0, 3, 0, 3}},
        {"restart markers", {200, 120, 85, false, 1, 3, 0, 4}},
        {"greyscale", {90, 60, 85, false, 0, 1, 0, 5}},
        // Skipping it crosses several 4096-byte fills.
        {"APP segment of 10000 bytes", {100, 80, 85, false, 0, 3, 10000, 6}},
        {"APP segment of the largest size", {100, 80, 85, false, 0, 3, 65533, 7}},
        {"one pixel", {1, 1, 85, false, 0, 3, 0, 8}},
        {"4:4:4", {200, 120, 85, false, 0, 3, 0, 9, true}},
        {"progressive 4:4:4 with restart markers", {97, 61, 90, true, 2, 3, 0, 10, true}},
        {"greyscale, progressive, restart markers", {91, 43, 85, true, 1, 1, 0, 11}},
        // Every row length from a pixel short of a vector step to past two of them.
        {"7 wide", {7, 5, 85, false, 0, 3, 0, 12}},
        {"9 wide", {9, 5, 85, false, 0, 3, 0, 13}},
        {"17 wide", {17, 5, 85, false, 0, 3, 0, 14}},
        {"greyscale 15 wide", {15, 5, 85, false, 0, 1, 0, 15}},
        {"greyscale 16 wide", {16, 5, 85, false, 0, 1, 0, 16}},
    };
    // A failed ASSERT inside the lambda returns from the lambda only: it drops the remaining cases
    // of that row mode, not the whole test.
    ForEachRowMode([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ResetErrorLog();
            const auto file = MakeJpeg(c.spec);
            const decoded_t d = Decode(file);
            ASSERT_TRUE(d.picture);
            EXPECT_EQ(ErrorLogCount(), 0);
            EXPECT_EQ(d.modeAfter, 0);
            ExpectSameAsReference(*d.picture, file);
        }
    });
}

// Every JPEG picture of the default show, in both row modes.
TEST(LoadJPG, TheDefaultPicturesDecodeAsTheLibraryDecodesThem) {
    const std::vector<jpegfile_t> files = JpegFilesIn(KW3_BINARY_DIR "/content");
    // With no files the loop would pass without comparing anything, so the test reports itself as
    // skipped instead.
    if (files.empty()) GTEST_SKIP() << "the default content is not built";
    ForEachRowMode([&] {
        for (const jpegfile_t& file : files) {
            SCOPED_TRACE(file.path);
            ResetErrorLog();
            const decoded_t d = Decode(file.bytes);
            ASSERT_TRUE(d.picture);
            EXPECT_EQ(ErrorLogCount(), 0);
            ExpectSameAsReference(*d.picture, file.bytes);
        }
    });
}

TEST(LoadJPG, EmptyAndForeignInputFail) {
    // The PNG signature and the start of its first chunk. The expected message quotes the first
    // two bytes, 0x89 and 'P', which is 0x50.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {"zero length", {}, "Empty input file"},
        {"not a JPEG", png, "Not a JPEG file: starts with 0x89 0x50"},
        {"only the start marker", {0xFF, 0xD8}, "Premature end of JPEG file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetErrorLog();
        const decoded_t d = Decode(c.file);
        EXPECT_FALSE(d.picture);
        EXPECT_EQ(d.modeAfter, 0);
        // At least one entry, not exactly one: only the first, which names the cause, is fixed
        // here.
        ASSERT_GE(ErrorLogCount(), 1);
        EXPECT_EQ(ErrorLogEntry(0).level, ERR_FAILURE);
        EXPECT_STREQ(ErrorLogEntry(0).module, "jpeg decompression");
        EXPECT_STREQ(ErrorLogEntry(0).message, c.message);
    }
}

// Half a file still gives a picture of full size plus one log entry. The log is reset once, before
// both runs, so the second decode has to add its own entry; a warning reported only once per
// process would fail here.
TEST(LoadJPG, EachCutFileLogsItsOwnPrematureEnd) {
    ResetErrorLog();
    jpegspec_t spec;
    spec.width = 320;
    spec.height = 240;
    auto file = MakeJpeg(spec);
    file.resize(file.size() / 2);
    for (int run = 1; run <= 2; ++run) {
        const decoded_t d = Decode(file);
        ASSERT_TRUE(d.picture);
        EXPECT_EQ(d.picture->width, 320);
        EXPECT_EQ(d.picture->height, 240);
        EXPECT_EQ(d.modeAfter, 0);
        // The count equals the run number: 1 after the first decode, 2 after the second.
        ASSERT_EQ(ErrorLogCount(), run);
    }
    ExpectEntries({{"jpeg decompression", "Premature end of JPEG file"},
                   {"jpeg decompression", "Premature end of JPEG file"}});
}

// The frame header's height and width fields, patched in place.
std::vector<uint8_t> WithSize(std::vector<uint8_t> file, int width, int height) {
    // The bound keeps i + 8, the last byte patched, inside the file; input shorter than 9 bytes
    // never enters the loop.
    for (size_t i = 0; i + 8 < file.size(); ++i) {
        // 0xC0 marks a baseline frame and 0xC2 a progressive one. Two length bytes and one
        // precision byte follow, which puts the height at i + 5 and the width at i + 7.
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            // JPEG stores sizes high byte first: 4097 is 0x1001, written as 0x10, 0x01.
            file[i + 5] = static_cast<uint8_t>(height >> 8);
            file[i + 6] = static_cast<uint8_t>(height);
            file[i + 7] = static_cast<uint8_t>(width >> 8);
            file[i + 8] = static_cast<uint8_t>(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

// These refusals come from LoadJPG itself, so the module differs from the library's "jpeg
// decompression". 4097 x 4096 x 4 is 67125248 bytes, one column of 16384 bytes above the limit of
// 67108864.
TEST(LoadJPG, RefusesWhatItCannotShow) {
    jpegspec_t cmyk;
    cmyk.components = 4;
    jpegspec_t progressive;
    progressive.progressive = true;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        // Claims 16 GB of picture in a few hundred bytes.
        {"huge", WithSize(MakeJpeg({}), 65000, 65000), "picture too large (65000x65000)"},
        {"huge progressive", WithSize(MakeJpeg(progressive), 65000, 65000),
         "picture too large (65000x65000)"},
        {"just over the limit", WithSize(MakeJpeg({}), 4097, 4096),
         "picture too large (4097x4096)"},
        {"CMYK", MakeJpeg(cmyk), "unsupported colour space (4 components)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetErrorLog();
        const decoded_t d = Decode(c.file);
        EXPECT_FALSE(d.picture);
        EXPECT_EQ(d.modeAfter, 0);
        // Exactly one entry: the refusal must not be accompanied by messages from the library.
        ExpectEntries({{"LoadJPG(binfile&)", c.message}});
    }
}

TEST(LoadJPG, PictureAtTheLimitIsDecoded) {
    ResetErrorLog();
    // 4096 x 4096 x 4 is exactly the limit; the data for most of it is missing.
    const decoded_t d = Decode(WithSize(MakeJpeg({}), 4096, 4096));
    // Missing data is no refusal: the picture still comes back in its full size, and the shortage
    // shows only as one entry from the library.
    ASSERT_TRUE(d.picture);
    EXPECT_EQ(d.picture->width, 4096);
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_STREQ(ErrorLogEntry(0).module, "jpeg decompression");
}

TEST(LoadJPG, ByNameFromAPlainFile) {
    ResetErrorLog();
    const testdir_t here(testdir_t::ENTER);
    const char* name = "photo.jpg";
    const auto file = MakeJpeg({});
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadJPG opens it.
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    std::unique_ptr<image_c> img(LoadJPG(name));
    // Removed before the first assertion, so a failing load does not leave the file behind.
    std::remove(name);
    ASSERT_TRUE(img);
    EXPECT_EQ(ErrorLogCount(), 0);
    ExpectSameAsReference(*img, file);
}

TEST(LoadJPG, MissingNameIsReported) {
    ResetErrorLog();
    EXPECT_EQ(LoadJPG("no-such-photo.jpg"), nullptr);
    // The by-name overload reports under its own module text, compared literally with its
    // semicolon.
    ExpectEntries({{"LoadJPG(char*);", "unable to open no-such-photo.jpg"}});
}

}  // namespace
