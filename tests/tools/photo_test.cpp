// A report's photographs made into slides: any size, orientation and colour layout comes out
// as a 440 x 310 baseline RGB JPEG with the middle of the picture kept, and damaged files are
// refused with a reason instead of a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "reportbuild/exif.h"
#include "reportbuild/photo.h"
#include "support/photos.h"
#include "support/testdir.h"
#include "tests/gfx/jpeg_fixture.h"

namespace {

using namespace testphotos;

// --- pictures made for the tests ---------------------------------------------------------

enum pngkind_t { PNG_RGB, PNG_GREY, PNG_PALETTE, PNG_16BIT, PNG_ALPHA };

// PNG_ALPHA: the right half is fully transparent (and black underneath).
bytes_t MakePng(pngkind_t kind, int w, int h, const paint_t& paint) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    const int channels = kind == PNG_GREY ? 1 : kind == PNG_ALPHA ? 4 : 3;
    img.format = kind == PNG_GREY    ? PNG_FORMAT_GRAY
                 : kind == PNG_ALPHA ? PNG_FORMAT_RGBA
                                     : PNG_FORMAT_RGB;
    if (kind == PNG_16BIT) img.format |= PNG_FORMAT_FLAG_LINEAR;
    std::vector<uint8_t> px8(static_cast<size_t>(w) * h * channels);
    std::vector<uint16_t> px16(kind == PNG_16BIT ? px8.size() : 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t rgb[3];
            paint((x + 0.5) / w, (y + 0.5) / h, rgb);
            const size_t i = (static_cast<size_t>(y) * w + x) * channels;
            for (int k = 0; k < std::min(channels, 3); ++k) {
                px8[i + k] = rgb[k];
                // Linear light for the 16-bit form, which the reader turns back into sRGB.
                if (kind == PNG_16BIT)
                    px16[i + k] =
                        static_cast<uint16_t>(std::lround(65535 * std::pow(rgb[k] / 255.0, 2.2)));
            }
            if (kind == PNG_ALPHA) {
                px8[i + 3] = x < w / 2 ? 255 : 0;
                if (x >= w / 2) px8[i] = px8[i + 1] = px8[i + 2] = 0;
            }
        }
    const void* data = kind == PNG_16BIT ? static_cast<const void*>(px16.data()) : px8.data();
    // The palette form: the writer builds a colour map when asked for one of 8-bit colour.
    if (kind == PNG_PALETTE) {
        std::vector<uint8_t> map;
        std::vector<uint8_t> index(static_cast<size_t>(w) * h);
        for (size_t p = 0; p < index.size(); ++p) {
            size_t e = 0;
            while (e < map.size() / 3 && std::memcmp(&map[e * 3], &px8[p * 3], 3) != 0) ++e;
            if (e == map.size() / 3) map.insert(map.end(), &px8[p * 3], &px8[p * 3] + 3);
            index[p] = static_cast<uint8_t>(e);
        }
        img.format = PNG_FORMAT_RGB_COLORMAP;
        img.colormap_entries = static_cast<png_uint_32>(map.size() / 3);
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&img, nullptr, &size, 0, index.data(), 0, map.data());
        bytes_t out(size);
        png_image_write_to_memory(&img, out.data(), &size, 0, index.data(), 0, map.data());
        return out;
    }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, data, 0, nullptr);
    bytes_t out(size);
    png_image_write_to_memory(&img, out.data(), &size, 0, data, 0, nullptr);
    out.resize(size);
    return out;
}

// A smooth picture where red tells u and green tells v.
void Ramp(double u, double v, uint8_t rgb[3]) {
    rgb[0] = static_cast<uint8_t>(std::lround(40 + 180 * u));
    rgb[1] = static_cast<uint8_t>(std::lround(40 + 180 * v));
    rgb[2] = 128;
}

// Four quadrants: red, green over blue, white.
void Quadrants(double u, double v, uint8_t rgb[3]) {
    static const uint8_t colours[4][3] = {
        {220, 20, 20}, {20, 220, 20}, {20, 20, 220}, {240, 240, 240}};
    std::memcpy(rgb, colours[(v < 0.5 ? 0 : 2) + (u < 0.5 ? 0 : 1)], 3);
}

// --- looking at the result ----------------------------------------------------------------

struct slide_t {
    jpegreference_t pixels;
    bool baseline = false;
};

slide_t Look(const bytes_t& jpeg) {
    slide_t s;
    s.pixels = ReferenceDecode(jpeg);
    // Baseline: the frame is SOF0 and there is one scan.
    jpegheader_t h = ScanJpegHeader(jpeg.data(), jpeg.size());
    size_t scans = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) ++scans;
    s.baseline = h.frameMarker == 0xC0 && scans == 1;
    return s;
}

const uint8_t* At(const slide_t& s, int x, int y) {
    return &s.pixels.samples[(static_cast<size_t>(y) * s.pixels.width + x) * 3];
}

bool Build(const bytes_t& file, bool contain, slidephoto_t& out, std::string& error) {
    return BuildSlidePhotoFromBytes(file.data(), file.size(), contain, out, error);
}

slide_t BuildAndLook(const bytes_t& file, bool contain = false) {
    slidephoto_t out;
    std::string error;
    EXPECT_TRUE(Build(file, contain, out, error)) << error;
    slide_t s = Look(out.jpeg);
    EXPECT_TRUE(s.baseline);
    EXPECT_EQ(s.pixels.width, 440);
    EXPECT_EQ(s.pixels.height, 310);
    EXPECT_EQ(s.pixels.fileComponents, 3);
    return s;
}

void ExpectNear(const uint8_t* got, int r, int g, int b, int tolerance, const std::string& where) {
    EXPECT_NEAR(got[0], r, tolerance) << where;
    EXPECT_NEAR(got[1], g, tolerance) << where;
    EXPECT_NEAR(got[2], b, tolerance) << where;
}

}  // namespace

// The ramp tells, at each pixel of the slide, where in the photograph it came from: cover
// keeps the middle and fills the frame, contain shows all of it between black bars.
TEST(SlidePhoto, FitsEverySizeToTheFrameKeepingTheMiddle) {
    struct sizecase_t {
        int width, height;
    };
    const sizecase_t sizes[] = {{200, 150},   {640, 480}, {4000, 3000}, {3000, 4000},
                                {1000, 1000}, {300, 800}, {2000, 500},  {440, 310}};
    for (const sizecase_t& sc : sizes) {
        jpegmake_t m;
        m.width = sc.width;
        m.height = sc.height;
        m.progressive = true;  // so that 440 x 310 is made afresh as well
        const bytes_t file = MakeJpeg(m, Ramp);
        for (bool contain : {false, true}) {
            const std::string what = std::to_string(sc.width) + "x" + std::to_string(sc.height) +
                                     (contain ? " contain" : " cover");
            SCOPED_TRACE(what);
            slide_t s = BuildAndLook(file, contain);
            if (::testing::Test::HasFailure()) return;
            const double w = sc.width, h = sc.height;
            const double scale = contain ? std::min(440 / w, 310 / h) : std::max(440 / w, 310 / h);
            // The photograph's place in the frame, in frame pixels.
            const double left = (440 - w * scale) / 2, top = (310 - h * scale) / 2;
            auto expect = [&](int x, int y) {
                const double u = (x + 0.5 - left) / (w * scale), v = (y + 0.5 - top) / (h * scale);
                const std::string where = "at " + std::to_string(x) + "," + std::to_string(y);
                if (u < 0 || u > 1 || v < 0 || v > 1) {
                    ExpectNear(At(s, x, y), 0, 0, 0, 6, where + " (the bar)");
                } else {
                    ExpectNear(At(s, x, y), static_cast<int>(40 + 180 * u),
                               static_cast<int>(40 + 180 * v), 128, 8, where);
                }
            };
            const int xs[] = {3, 60, 220, 380, 436}, ys[] = {3, 50, 155, 260, 306};
            for (int x : xs)
                for (int y : ys) expect(x, y);
        }
    }
}

// A picture with four coloured quadrants, stored as a camera would and marked with each of
// the eight orientations, shows the same way up on the slide; the marks are written in both
// byte orders.
TEST(SlidePhoto, TurnsThePictureAsItsExifOrientationSays) {
    enum { R, G, B, W };
    const uint8_t colour[4][3] = {{220, 20, 20}, {20, 220, 20}, {20, 20, 220}, {240, 240, 240}};
    // The quadrants as seen, top-left, top-right, bottom-left, bottom-right.
    const int seen[9][4] = {
        {},           {R, G, B, W}, {G, R, W, B}, {W, B, G, R}, {B, W, R, G},
        {R, B, G, W}, {B, R, W, G}, {W, G, B, R}, {G, W, R, B},
    };
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        jpegmake_t m;
        m.width = 64;
        m.height = 32;
        m.exif = ExifSegment(Tiff(o % 2 == 0, o, "", ""));
        slide_t s = BuildAndLook(MakeJpeg(m, Quadrants));
        if (::testing::Test::HasFailure()) return;
        const int points[4][2] = {{110, 77}, {330, 77}, {110, 232}, {330, 232}};
        for (int q = 0; q < 4; ++q) {
            const uint8_t* c = colour[seen[o][q]];
            ExpectNear(At(s, points[q][0], points[q][1]), c[0], c[1], c[2], 12,
                       "quadrant " + std::to_string(q));
        }
    }
}

// Grey, CMYK in its three forms and the PNG kinds all come out as the colours they show.
TEST(SlidePhoto, ReadsEveryColourLayout) {
    // Left half one colour, right half another.
    auto halves = [](double u, double, uint8_t rgb[3]) {
        const uint8_t a[3] = {200, 100, 50}, b[3] = {60, 120, 180};
        std::memcpy(rgb, u < 0.5 ? a : b, 3);
    };
    auto grey = [](double u, double, uint8_t rgb[3]) {
        rgb[0] = rgb[1] = rgb[2] = u < 0.5 ? 70 : 190;
    };
    struct layoutcase_t {
        const char* name;
        bytes_t file;
        uint8_t left[3], right[3];
    };
    jpegmake_t greyJpeg;
    greyJpeg.components = 1;
    jpegmake_t adobeCmyk;
    adobeCmyk.components = 4;
    jpegmake_t adobeYcck = adobeCmyk;
    adobeYcck.ycck = true;
    jpegmake_t plainCmyk = adobeCmyk;
    plainCmyk.adobe = false;
    const layoutcase_t cases[] = {
        {"grey JPEG", MakeJpeg(greyJpeg, grey), {70, 70, 70}, {190, 190, 190}},
        {"Adobe CMYK JPEG", MakeJpeg(adobeCmyk, halves), {200, 100, 50}, {60, 120, 180}},
        {"Adobe YCCK JPEG", MakeJpeg(adobeYcck, halves), {200, 100, 50}, {60, 120, 180}},
        {"CMYK JPEG without Adobe's mark",
         MakeJpeg(plainCmyk, halves),
         {200, 100, 50},
         {60, 120, 180}},
        {"RGB PNG", MakePng(PNG_RGB, 64, 48, halves), {200, 100, 50}, {60, 120, 180}},
        {"grey PNG", MakePng(PNG_GREY, 64, 48, grey), {70, 70, 70}, {190, 190, 190}},
        {"palette PNG", MakePng(PNG_PALETTE, 64, 48, halves), {200, 100, 50}, {60, 120, 180}},
        {"16-bit PNG", MakePng(PNG_16BIT, 64, 48, halves), {200, 100, 50}, {60, 120, 180}},
        {"PNG with alpha", MakePng(PNG_ALPHA, 64, 48, halves), {200, 100, 50}, {255, 255, 255}},
    };
    for (const layoutcase_t& c : cases) {
        SCOPED_TRACE(c.name);
        slide_t s = BuildAndLook(c.file);
        if (::testing::Test::HasFailure()) return;
        ExpectNear(At(s, 100, 155), c.left[0], c.left[1], c.left[2], 8, "left");
        ExpectNear(At(s, 340, 155), c.right[0], c.right[1], c.right[2], 8, "right");
    }
}

// What is already a slide stays as it is, down to the byte; anything that needs work is
// made afresh.
TEST(SlidePhoto, KeepsAReadySlideByteForByte) {
    jpegmake_t ready;
    ready.width = 440;
    ready.height = 310;
    ready.quality = 85;
    ready.exif = ExifSegment(Tiff(false, 1, "2019:02:08 11:40:00", ""));
    const bytes_t file = MakeJpeg(ready, Ramp);
    slidephoto_t out;
    std::string error;
    ASSERT_TRUE(Build(file, false, out, error)) << error;
    EXPECT_EQ(out.jpeg, file);
    EXPECT_EQ(out.exifDate, "2019:02:08 11:40:00");
    ASSERT_TRUE(Build(file, true, out, error)) << error;
    EXPECT_EQ(out.jpeg, file);

    struct notready_t {
        const char* name;
        jpegmake_t m;
    };
    notready_t turned{"turned", ready}, progressive{"progressive", ready}, grey{"grey", ready};
    turned.m.exif = ExifSegment(Tiff(true, 3, "", ""));
    progressive.m.progressive = true;
    grey.m.components = 1;
    for (const notready_t& n : {turned, progressive, grey}) {
        SCOPED_TRACE(n.name);
        const bytes_t other = MakeJpeg(n.m, Ramp);
        ASSERT_TRUE(Build(other, false, out, error)) << error;
        EXPECT_NE(out.jpeg, other);
        EXPECT_TRUE(Look(out.jpeg).baseline);
    }
    // A second build gives the same bytes.
    slidephoto_t again;
    ASSERT_TRUE(Build(MakeJpeg(turned.m, Ramp), false, again, error));
    ASSERT_TRUE(Build(MakeJpeg(turned.m, Ramp), false, out, error));
    EXPECT_EQ(again.jpeg, out.jpeg);
}

// Damaged, cut short, absurdly large or not a picture at all: refused with a one-line
// reason, never a crash.
TEST(SlidePhoto, RefusesBadFilesWithAReason) {
    const bytes_t jpeg = MakeJpeg(jpegmake_t{}, Ramp);
    const bytes_t png = MakePng(PNG_RGB, 64, 48, Ramp);
    bytes_t huge = jpeg;
    // The frame header's height and width: 60000 x 60000.
    for (size_t i = 0; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xEA;
            huge[i + 6] = huge[i + 8] = 0x60;
            break;
        }
    bytes_t badCrc = png;
    badCrc[29] ^= 0xFF;  // IHDR's checksum
    struct badcase_t {
        const char* name;
        bytes_t file;
        const char* reason;  // a part of the message
    };
    const badcase_t cases[] = {
        {"empty", {}, "neither"},
        {"text", bytes_t{'h', 'e', 'l', 'l', 'o'}, "neither"},
        {"JPEG cut in half", bytes_t(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "JPEG"},
        {"JPEG cut in its header", bytes_t(jpeg.begin(), jpeg.begin() + 40), "JPEG"},
        {"JPEG of 60000 x 60000", huge, "megapixels"},
        {"PNG cut in half", bytes_t(png.begin(), png.begin() + png.size() / 2), "PNG"},
        {"PNG with a bad checksum", badCrc, "PNG"},
    };
    for (const badcase_t& c : cases) {
        SCOPED_TRACE(c.name);
        slidephoto_t out;
        std::string error;
        EXPECT_FALSE(Build(c.file, false, out, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(out.jpeg.empty());
    }

    testdir_t dir;
    slidephoto_t out;
    std::string error;
    EXPECT_FALSE(BuildSlidePhoto(dir / "missing.jpg", false, out, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(BuildSlidePhoto(dir.path(), false, out, error));
    EXPECT_EQ(error, "not a file");
    std::ofstream(dir / "ok.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_TRUE(BuildSlidePhoto(dir / "ok.png", false, out, error)) << error;
}

// The date comes from DateTimeOriginal where there is one, else from DateTime, in either
// byte order, and only when it is a date; a damaged block gives the defaults.
TEST(Exif, ReadsTheDateAndTheOrientation) {
    struct datecase_t {
        const char* name;
        bytes_t tiff;
        std::string date;
        int orientation;
    };
    const std::string taken = "2019:02:08 11:40:00", saved = "2019:02:09 08:00:01";
    bytes_t cut = Tiff(false, 6, saved, taken);
    cut.resize(30);  // in the middle of IFD0's entries
    bytes_t farOffset = Tiff(true, 0, "", "");
    farOffset[7] = 0xF0;  // IFD0 beyond the block
    const datecase_t cases[] = {
        {"original over DateTime, little-endian", Tiff(false, 6, saved, taken), taken, 6},
        {"original over DateTime, big-endian", Tiff(true, 8, saved, taken), taken, 8},
        {"only DateTime", Tiff(true, 0, saved, ""), saved, 1},
        {"only the original", Tiff(false, 3, "", taken), taken, 3},
        {"a blank date", Tiff(false, 1, "    :  :     :  :  ", ""), "", 1},
        {"month 13", Tiff(false, 1, "2019:13:08 11:40:00", ""), "", 1},
        {"orientation 9", Tiff(false, 9, "", ""), "", 1},
        {"cut short", cut, "", 6},
        {"IFD0 out of the block", farOffset, "", 1},
        {"no TIFF mark", bytes_t{'X', 'X', 42, 0, 8, 0, 0, 0}, "", 1},
    };
    for (const datecase_t& c : cases) {
        SCOPED_TRACE(c.name);
        exifinfo_t info = ParseExif(c.tiff.data(), c.tiff.size());
        EXPECT_EQ(info.date, c.date);
        EXPECT_EQ(info.orientation, c.orientation);
    }

    // The same block found in its containers: a JPEG's APP1 segment, a PNG's eXIf chunk.
    jpegmake_t m;
    m.exif = ExifSegment(Tiff(true, 5, "", taken));
    exifinfo_t fromJpeg = ReadPictureExif(MakeJpeg(m, Ramp).data(), MakeJpeg(m, Ramp).size());
    EXPECT_EQ(fromJpeg.date, taken);
    EXPECT_EQ(fromJpeg.orientation, 5);
    bytes_t png = MakePng(PNG_RGB, 8, 8, Ramp);
    const bytes_t tiff = Tiff(false, 7, saved, "");
    bytes_t chunk = {0, 0, 0, static_cast<uint8_t>(tiff.size()), 'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), tiff.begin(), tiff.end());
    chunk.insert(chunk.end(), {0, 0, 0, 0});  // the checksum is not the reader's business
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // after IHDR
    exifinfo_t fromPng = ReadPictureExif(png.data(), png.size());
    EXPECT_EQ(fromPng.date, saved);
    EXPECT_EQ(fromPng.orientation, 7);
}
