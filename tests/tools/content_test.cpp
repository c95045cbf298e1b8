// The generated show: every asset the program opens by name exists in the form its loader
// accepts, and the generator gives the same bytes on every run.
#ifdef KW3_HAS_KW3CONTENT

#include <gtest/gtest.h>
#include <xmp.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "io/endian.h"
#include "io/memfile.h"
#include "music/binfilereader.h"
#include "platform/ims/ims.h"
#include "support/testdir.h"
#include "tests/gfx/jpeg_fixture.h"

namespace fs = std::filesystem;

namespace {

const char* const kPhotos[] = {
    "001.JPG", "002.JPG",  "003.JPG",  "003a.JPG", "003b.JPG", "005.JPG",  "006.JPG",  "003c.JPG",
    "004.JPG", "100.JPG",  "101.JPG",  "101a.JPG", "102.JPG",  "103.JPG",  "200.JPG",  "201.JPG",
    "202.JPG", "203.JPG",  "203a.JPG", "204.JPG",  "204a.JPG", "204c.JPG", "204b.JPG", "205.JPG",
    "206.JPG", "207.JPG",  "208.JPG",  "209.JPG",  "210.JPG",  "300.JPG",  "301.JPG",  "302.JPG",
    "303.JPG", "304.JPG",  "305.JPG",  "306.JPG",  "307.JPG",  "400.JPG",  "401.JPG",  "401a.JPG",
    "402.JPG", "403.JPG",  "404.JPG",  "405.JPG",  "406.JPG",  "407.JPG",  "407a.JPG", "408.JPG",
    "409.JPG", "409a.JPG", "409b.JPG", "410.JPG",  "501.JPG",  "500.JPG",  "502.JPG",  "600.JPG",
    "601.JPG", "602.JPG",  "605.JPG",  "606.JPG",  "607.JPG",  "609.JPG",  "608.JPG",  "603.JPG",
    "604.JPG",
};

const char* const kScreens[] = {"bg.jpg",    "vorn.jpg",  "in1.jpg",
                                "ryu01.jpg", "ryu02.jpg", "ryu03.jpg"};

struct tgasize_t {
    const char* name;
    int width, height;
};
const tgasize_t kTgas[] = {
    {"prev.tga", 60, 40},  {"preva.tga", 60, 40}, {"next.tga", 60, 40}, {"nexta.tga", 60, 40},
    {"exit.tga", 64, 32},  {"exito.tga", 64, 32}, {"b1.tga", 130, 26},  {"b1g.tga", 130, 26},
    {"b2.tga", 130, 26},   {"b2g.tga", 130, 26},  {"b3.tga", 130, 26},  {"b3g.tga", 130, 26},
    {"b4.tga", 130, 26},   {"b4g.tga", 130, 26},  {"b5.tga", 130, 26},  {"b5g.tga", 130, 26},
    {"b6.tga", 130, 26},   {"b6g.tga", 130, 26},  {"mr.tga", 8, 12},    {"ml.tga", 8, 12},
    {"intel.tga", 48, 40},
};

const char* const kModules[] = {"!QLM-REP.S3M", "BONUS1.S3M", "4.MOD", "MGHOUSE.XM"};

std::vector<unsigned char> ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "kw3content-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) return "";
    return buf.data();
}

// Runs the generator; returns its exit status and what it wrote to stderr.
int RunGenerator(const std::string& args, std::string* err = nullptr) {
    std::string errFile = MakeTempDir() + "/stderr";
    std::string cmd = std::string("'") + kw3content_PATH + "' " + args + " 2>'" + errFile + "'";
    int raw = std::system(cmd.c_str());
    if (err) {
        std::vector<unsigned char> e = ReadFile(errFile);
        err->assign(e.begin(), e.end());
    }
    fs::remove_all(fs::path(errFile).parent_path());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct picture_t {
    int width = 0, height = 0, components = 0;
    std::vector<unsigned char> rgb;
};

bool DecodeJpeg(const std::vector<unsigned char>& data, picture_t& out) {
    jpegreference_t r;
    if (!LibraryDecode(data.data(), data.size(), JCS_RGB, r)) return false;
    out.width = r.width;
    out.height = r.height;
    out.components = r.fileComponents;
    out.rgb = std::move(r.samples);
    return true;
}

// A TGA as the show's loader reads it: 32-bit pixels with row 0 at the top.
struct tga_t {
    int type = -1, colourMap = -1, depth = 0, descriptor = 0, width = 0, height = 0;
    size_t fileSize = 0;
    std::vector<unsigned char> bgra;  // top-down
    int Alpha(int x, int y) const { return bgra[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
};

tga_t ReadTga(const fs::path& p) {
    std::vector<unsigned char> d = ReadFile(p);
    tga_t t;
    t.fileSize = d.size();
    if (d.size() < 18) return t;
    t.colourMap = d[1];
    t.type = d[2];
    t.width = GetLE16(&d[12]);
    t.height = GetLE16(&d[14]);
    t.depth = d[16];
    t.descriptor = d[17];
    size_t start = 18 + d[0], row = static_cast<size_t>(t.width) * 4;
    if (t.depth != 32 || d.size() < start + row * t.height) return t;
    t.bgra.resize(row * t.height);
    for (int y = 0; y < t.height; ++y)
        std::copy_n(&d[start + row * (t.height - 1 - y)], row, &t.bgra[row * y]);
    return t;
}

class Content : public testing::Test {
  protected:
    // The assets the build generated and packed are the ones checked; a tree built without
    // them generates its own once.
    static void SetUpTestSuite() {
        const fs::path built = fs::path(KW3_BINARY_DIR) / "content";
        if (fs::is_regular_file(built / "font.tga")) {
            dir = built.string();
            owned = false;
            status = 0;
            return;
        }
        dir = MakeTempDir() + "/out";
        owned = true;
        status = RunGenerator("'" + dir + "'");
    }
    static void TearDownTestSuite() {
        if (owned) fs::remove_all(fs::path(dir).parent_path());
    }
    void SetUp() override { ASSERT_EQ(status, 0) << "kw3content failed"; }

    static fs::path At(const char* name) { return fs::path(dir) / name; }

    static std::string dir;
    static bool owned;
    static int status;
};

std::string Content::dir;
bool Content::owned = false;
int Content::status = -1;

TEST_F(Content, JpegsDecodeInColourAtTheirSizes) {
    std::vector<std::pair<const char*, int>> all;
    for (const char* p : kPhotos) all.push_back({p, 440});
    for (const char* s : kScreens) all.push_back({s, 640});
    for (const auto& [name, width] : all) {
        SCOPED_TRACE(name);
        picture_t pic;
        ASSERT_TRUE(DecodeJpeg(ReadFile(At(name)), pic));
        EXPECT_EQ(pic.width, width);
        EXPECT_EQ(pic.height, width == 440 ? 310 : 480);
        EXPECT_EQ(pic.components, 3);
    }
}

TEST_F(Content, PhotographsAreAllDifferent) {
    std::map<std::vector<unsigned char>, std::string> seen;
    for (const char* p : kPhotos) {
        auto [it, fresh] = seen.emplace(ReadFile(At(p)), p);
        EXPECT_TRUE(fresh) << p << " is the same file as " << it->second;
    }
}

// A photograph reduced to what a viewer compares at a glance: a greyscale thumbnail of
// 44 x 31, each pixel the mean of a 10 x 10 block.
std::vector<double> Thumbnail(const picture_t& p) {
    const int tw = p.width / 10, th = p.height / 10;
    std::vector<double> t(static_cast<size_t>(tw) * th, 0.0);
    for (int y = 0; y < th * 10; ++y)
        for (int x = 0; x < tw * 10; ++x) {
            const unsigned char* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            t[static_cast<size_t>(y / 10) * tw + x / 10] +=
                (0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]) / 100.0;
        }
    return t;
}

double Rms(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size()));
}

// No two photographs look alike: the closest pair still differs by this much, in grey
// levels of 0 to 255 over their thumbnails. The same place at two moments (the empty hall
// and the packed-up one, the night street before and after the walk) stays above it too.
TEST_F(Content, NoTwoPhotographsLookAlike) {
    constexpr double kFloor = 14.0;
    std::vector<std::vector<double>> thumbs;
    for (const char* p : kPhotos) {
        picture_t pic;
        ASSERT_TRUE(DecodeJpeg(ReadFile(At(p)), pic)) << p;
        thumbs.push_back(Thumbnail(pic));
    }
    double closest = 1e9;
    size_t a = 0, b = 0;
    for (size_t i = 0; i < thumbs.size(); ++i)
        for (size_t j = i + 1; j < thumbs.size(); ++j) {
            const double d = Rms(thumbs[i], thumbs[j]);
            EXPECT_GE(d, kFloor) << kPhotos[i] << " and " << kPhotos[j] << " look alike: " << d;
            if (d < closest) {
                closest = d;
                a = i;
                b = j;
            }
        }
    std::printf("closest photographs: %s and %s, %.1f grey levels apart (floor %.1f)\n", kPhotos[a],
                kPhotos[b], closest, kFloor);
}

TEST_F(Content, TgasAreUncompressed32BitOfTheirSizes) {
    std::vector<tgasize_t> all(std::begin(kTgas), std::end(kTgas));
    tga_t mouse = ReadTga(At("mouse.tga"));
    all.push_back({"mouse.tga", mouse.width, mouse.height});
    tga_t font = ReadTga(At("font.tga"));
    all.push_back({"font.tga", font.width, font.height});
    for (const tgasize_t& e : all) {
        SCOPED_TRACE(e.name);
        tga_t t = ReadTga(At(e.name));
        EXPECT_EQ(t.colourMap, 0);
        EXPECT_EQ(t.type, 2);
        EXPECT_EQ(t.depth, 32);
        EXPECT_EQ(t.descriptor & 0xC0, 0);
        EXPECT_EQ(t.width, e.width);
        EXPECT_EQ(t.height, e.height);
        EXPECT_EQ(t.fileSize, 18 + static_cast<size_t>(e.width) * e.height * 4);
    }
}

TEST_F(Content, ButtonsAreOpaqueInsideAndClearAround) {
    // The program hit-tests with alpha > 32: the middle must count, the corners must not.
    for (const tgasize_t& e : kTgas) {
        SCOPED_TRACE(e.name);
        tga_t t = ReadTga(At(e.name));
        ASSERT_FALSE(t.bgra.empty());
        EXPECT_GT(t.Alpha(t.width / 2, t.height / 2), 32);
        bool marker = e.width == 8;
        int clearX = marker && e.name[1] == 'r' ? t.width - 1 : 0;
        EXPECT_EQ(t.Alpha(clearX, marker ? 0 : t.height - 1), 0);
    }
}

TEST_F(Content, MouseCursorIsSmallWithItsTipOpaqueAtTheTopLeft) {
    tga_t t = ReadTga(At("mouse.tga"));
    ASSERT_FALSE(t.bgra.empty());
    EXPECT_LE(t.width, 32);
    EXPECT_LE(t.height, 32);
    EXPECT_LE(t.width * t.height, 1024);
    EXPECT_EQ(t.Alpha(0, 0), 255);
    EXPECT_EQ(t.Alpha(t.width - 1, 0), 0);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            int a = t.Alpha(x, y);
            EXPECT_TRUE(a == 0 || a == 255) << "alpha " << a << " at " << x << "," << y;
        }
}

// The advance the program measures: rightmost column with alpha, plus one.
int Advance(const tga_t& t, int glyph) {
    for (int x = t.width - 1; x >= 0; --x)
        for (int y = 0; y < 20; ++y)
            if (t.Alpha(x, (glyph - 1) * 20 + y) != 0) return x + 1;
    return 0;
}

TEST_F(Content, FontHasInkInEveryBandAndProportionalAdvances) {
    tga_t t = ReadTga(At("font.tga"));
    ASSERT_FALSE(t.bgra.empty());
    ASSERT_GE(t.height, 2020);
    for (int g = 1; g <= 101; ++g) {
        SCOPED_TRACE(g);
        int strong = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < t.width; ++x) strong += t.Alpha(x, (g - 1) * 20 + y) > 128;
        EXPECT_GT(strong, 0);
        int a = Advance(t, g);
        EXPECT_GE(a, 3);
        EXPECT_LE(a, 24);
    }
    // Glyph g shows character g + 32; 'i' (73) is narrow, 'W' (55) wide, '.' (14) narrow.
    EXPECT_LT(Advance(t, 73), Advance(t, 55));
    EXPECT_LT(Advance(t, 14), Advance(t, 34));
    // The letters are white on a dark outline: the brightest pixel of 'H' is near white.
    int brightest = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < t.width; ++x) {
            size_t i = (static_cast<size_t>((40 - 1) * 20 + y) * t.width + x) * 4;
            if (t.bgra[i + 3] == 255)
                brightest = std::max(brightest, static_cast<int>(t.bgra[i + 2]));
        }
    EXPECT_GE(brightest, 240);
}

double MeanLuma(const picture_t& p, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            sum += 0.3 * px[0] + 0.59 * px[1] + 0.11 * px[2];
        }
    return sum / ((x1 - x0) * (y1 - y0));
}

TEST_F(Content, FullScreenPicturesLeaveRoomForWhiteText) {
    picture_t bg, gag[3];
    ASSERT_TRUE(DecodeJpeg(ReadFile(At("bg.jpg")), bg));
    EXPECT_LT(MeanLuma(bg, 10, 100, 220, 400), 70) << "heading column";
    EXPECT_LT(MeanLuma(bg, 10, 420, 630, 480), 70) << "caption band";
    for (int f = 0; f < 3; ++f) {
        std::string name = "ryu0" + std::to_string(f + 1) + ".jpg";
        ASSERT_TRUE(DecodeJpeg(ReadFile(At(name.c_str())), gag[f])) << name;
        EXPECT_LT(MeanLuma(gag[f], 0, 0, 640, 40), 30) << name;
        EXPECT_LT(MeanLuma(gag[f], 0, 450, 640, 480), 30) << name;
    }
    EXPECT_NE(gag[0].rgb, gag[1].rgb);
    EXPECT_NE(gag[1].rgb, gag[2].rgb);
}

// The headings' bound (column 187, kept by the slide table's test) is the border of the
// left panel that the background draws: the brightest column between the panel and the
// photograph's frame.
TEST_F(Content, BackgroundPanelBorderIsColumn187) {
    picture_t bg;
    ASSERT_TRUE(DecodeJpeg(ReadFile(At("bg.jpg")), bg));
    int brightest = 0;
    double best = -1;
    for (int x = 176; x < 189; ++x) {
        const double luma = MeanLuma(bg, x, 150, x + 1, 380);
        if (luma > best) {
            best = luma;
            brightest = x;
        }
    }
    EXPECT_EQ(brightest, 187);
}

TEST_F(Content, IntroTitleCarriesItsDesignInTheBlueChannel) {
    picture_t p;
    ASSERT_TRUE(DecodeJpeg(ReadFile(At("vorn.jpg")), p));
    int lo = 255, hi = 0, bright = 0;
    for (size_t i = 2; i < p.rgb.size(); i += 3) {
        lo = std::min(lo, static_cast<int>(p.rgb[i]));
        hi = std::max(hi, static_cast<int>(p.rgb[i]));
        bright += p.rgb[i] > 160;
    }
    EXPECT_GE(hi - lo, 200);
    // Large letters: a good share of the screen, but far from all of it.
    EXPECT_GT(bright, 640 * 480 / 20);
    EXPECT_LT(bright, 640 * 480 / 3);
}

TEST_F(Content, ModulesLoadAndPlayInLibxmp) {
    const struct {
        const char* name;
        const char* type;
        int channels;
    } cases[] = {
        {"!QLM-REP.S3M", "S3M", 8},
        {"BONUS1.S3M", "S3M", 8},
        {"4.MOD", "M.K.", 4},
        {"MGHOUSE.XM", "XM", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> data = ReadFile(At(c.name));
        EXPECT_LT(data.size(), 300u * 1024);
        xmp_context ctx = xmp_create_context();
        ASSERT_EQ(xmp_load_module_from_memory(ctx, data.data(), static_cast<long>(data.size())), 0);
        xmp_module_info info;
        xmp_get_module_info(ctx, &info);
        EXPECT_NE(std::string(info.mod->type).find(c.type), std::string::npos) << info.mod->type;
        EXPECT_EQ(info.mod->chn, c.channels);
        // Play one pass of the order list: long enough to loop unobtrusively, and sound
        // on every stretch of it rather than silence or one stuck note.
        ASSERT_EQ(xmp_start_player(ctx, 22050, 0), 0);
        double seconds = 0;
        int quietStretches = 0, stretches = 0;
        double energy = 0;
        long samples = 0;
        xmp_frame_info fi;
        while (xmp_play_frame(ctx) == 0 && seconds < 600) {
            xmp_get_frame_info(ctx, &fi);
            if (fi.loop_count > 0) break;
            const int16_t* s = static_cast<const int16_t*>(fi.buffer);
            for (int i = 0; i < fi.buffer_size / 2; ++i) energy += static_cast<double>(s[i]) * s[i];
            samples += fi.buffer_size / 2;
            seconds += fi.frame_time / 1e6;
            if (samples >= 22050 * 2 * 4) {  // four seconds of stereo
                ++stretches;
                quietStretches += std::sqrt(energy / samples) < 300;
                energy = 0;
                samples = 0;
            }
        }
        EXPECT_GE(seconds, 40);
        EXPECT_GT(stretches, 8);
        EXPECT_EQ(quietStretches, 0);
        xmp_end_player(ctx);
        xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
}

// Loudness in the manner of ITU-R BS.1770: K-weighting (a high shelf and a high pass),
// mean square per 400 ms block with 75 % overlap, an absolute gate at -70 LUFS and a
// relative one 10 LU below the ungated level. The loudness range takes 3 s blocks, a
// relative gate 20 LU down and the spread from the 10th to the 95th percentile.
class biquad_c {
  public:
    biquad_c(double b0_, double b1_, double b2_, double a1_, double a2_)
        : b0(b0_), b1(b1_), b2(b2_), a1(a1_), a2(a2_) {}
    double Run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

  private:
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
};

biquad_c HighShelf(double rate) {
    const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(M_PI * f0 / rate), vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416), a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

biquad_c HighPass(double rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(M_PI * f0 / rate), a0 = 1.0 + k / q + k * k;
    return {1.0 / a0, -2.0 / a0, 1.0 / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

struct loudness_t {
    double integrated = -INFINITY;  // LUFS
    double range = 0;               // LU
    double peak = -INFINITY;        // dBFS, sample peak
    double correlation = 1;         // of left and right
};

double Lufs(double meanSquare) {
    return -0.691 + 10.0 * std::log10(std::max(meanSquare, 1e-20));
}

// Gated mean of blocks' loudness: blocks of `block` samples every `hop` samples.
std::vector<double> BlockPowers(const std::vector<double>& power, size_t block, size_t hop) {
    std::vector<double> out;
    std::vector<double> sum(power.size() + 1, 0.0);
    for (size_t i = 0; i < power.size(); ++i) sum[i + 1] = sum[i] + power[i];
    for (size_t at = 0; at + block <= power.size(); at += hop)
        out.push_back((sum[at + block] - sum[at]) / static_cast<double>(block));
    return out;
}

loudness_t Measure(const std::vector<int16_t>& stereo, double rate) {
    loudness_t m;
    const size_t frames = stereo.size() / 2;
    biquad_c shelf[2] = {HighShelf(rate), HighShelf(rate)};
    biquad_c pass[2] = {HighPass(rate), HighPass(rate)};
    std::vector<double> power(frames);
    int peak = 0;
    double ll = 0, rr = 0, lr = 0;
    for (size_t i = 0; i < frames; ++i) {
        double p = 0;
        for (int ch = 0; ch < 2; ++ch) {
            const int16_t v = stereo[i * 2 + ch];
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            const double k = pass[ch].Run(shelf[ch].Run(v / 32768.0));
            p += k * k;
        }
        power[i] = p;
        const double l = stereo[i * 2], r = stereo[i * 2 + 1];
        ll += l * l;
        rr += r * r;
        lr += l * r;
    }
    m.peak = 20.0 * std::log10(std::max(peak, 1) / 32768.0);
    m.correlation = ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 1.0;

    const auto gated = [](const std::vector<double>& blocks, double relative) {
        std::vector<double> kept;
        for (double b : blocks)
            if (Lufs(b) > -70.0) kept.push_back(b);
        double mean = 0;
        for (double b : kept) mean += b;
        mean /= std::max<size_t>(kept.size(), 1);
        std::vector<double> out;
        for (double b : kept)
            if (Lufs(b) > Lufs(mean) + relative) out.push_back(b);
        return out;
    };
    const size_t r = static_cast<size_t>(rate);
    std::vector<double> momentary = gated(BlockPowers(power, r * 4 / 10, r / 10), -10.0);
    double mean = 0;
    for (double b : momentary) mean += b;
    if (!momentary.empty()) m.integrated = Lufs(mean / static_cast<double>(momentary.size()));

    std::vector<double> shortTerm = gated(BlockPowers(power, r * 3, r), -20.0);
    std::vector<double> levels;
    for (double b : shortTerm) levels.push_back(Lufs(b));
    std::sort(levels.begin(), levels.end());
    if (levels.size() >= 2) {
        const auto at = [&](double q) {
            return levels[static_cast<size_t>(q * static_cast<double>(levels.size() - 1) + 0.5)];
        };
        m.range = at(0.95) - at(0.10);
    }
    return m;
}

// How long the song plays before its order list starts again, by libxmp's own count.
double LoopSeconds(const std::vector<unsigned char>& data) {
    xmp_context ctx = xmp_create_context();
    double seconds = -1;
    if (xmp_load_module_from_memory(ctx, data.data(), static_cast<long>(data.size())) == 0) {
        if (xmp_start_player(ctx, 8000, XMP_FORMAT_MONO) == 0) {
            seconds = 0;
            xmp_frame_info fi;
            while (xmp_play_frame(ctx) == 0 && seconds < 900) {
                xmp_get_frame_info(ctx, &fi);
                if (fi.loop_count > 0) break;
                seconds += fi.frame_time / 1e6;
            }
            xmp_end_player(ctx);
        }
        xmp_release_module(ctx);
    }
    xmp_free_context(ctx);
    return seconds;
}

// One loop of the song as the program hears it: the sound kit with the settings the
// program starts it with, at full volume.
std::vector<int16_t> KitMix(const std::vector<unsigned char>& data, const char* name,
                            double seconds, int rate) {
    soundsettings_t s;
    ims::DefaultSettings(s);
    s.noSound = 1;
    s.bufferLength = 65536;
    s.secondLength = 61440;
    std::vector<int16_t> out;
    if (ims::Init(s) == 0 || s.rate != rate) return out;
    imsmodule_t module;
    memfile file;
    file.open(data.data(), static_cast<int32_t>(data.size()));
    const std::string upper(name);
    const bool s3m = upper.find(".S3M") != std::string::npos;
    const int loaded = s3m                                       ? LoadS3MFile(module, file)
                       : upper.find(".MOD") != std::string::npos ? LoadMODFile(module, file)
                                                                 : LoadXMFile(module, file);
    if (loaded && (s3m ? ims::StartS3M(module) : ims::StartXM(module))) {
        ims::option(0, 0, 63);
        out.resize(static_cast<size_t>(seconds * rate) * 2);
        ims::Render(out.data(), static_cast<int>(out.size() / 2));
    }
    if (s3m)
        ims::FreeS3M(module);
    else
        ims::FreeXM(module);
    ims::Close();
    return out;
}

// The four songs side by side: as loud as each other, so no song change jumps out; clear of
// clipping; long enough, and varied enough inside, that a chapter does not repeat one
// short loop; and in stereo.
TEST_F(Content, SongsAreEvenlyLoudLongVariedAndStereo) {
    constexpr double kMinLoopSeconds = 150;
    constexpr double kLoudnessSpread = 1.5;  // LU between the loudest and the quietest
    constexpr double kMaxPeak = -1.0;        // dBFS
    constexpr double kMinRange = 3.0;        // LU of loudness range inside one song
    constexpr double kMaxCorrelation = 0.95;
    double loudest = -INFINITY, quietest = INFINITY;
    for (const char* name : kModules) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> data = ReadFile(At(name));
        const double seconds = LoopSeconds(data);
        EXPECT_GE(seconds, kMinLoopSeconds);
        const std::vector<int16_t> mix = KitMix(data, name, std::max(seconds, 1.0), 44100);
        ASSERT_FALSE(mix.empty()) << "the sound kit did not play it";
        const loudness_t m = Measure(mix, 44100);
        std::printf("%-13s loop %6.1f s  %6.2f LUFS  range %5.2f LU  peak %6.2f dBFS  L/R %.3f\n",
                    name, seconds, m.integrated, m.range, m.peak, m.correlation);
        EXPECT_LT(m.peak, kMaxPeak);
        EXPECT_GE(m.range, kMinRange);
        EXPECT_LT(m.correlation, kMaxCorrelation);
        loudest = std::max(loudest, m.integrated);
        quietest = std::min(quietest, m.integrated);
    }
    std::printf("loudness spread %.2f LU\n", loudest - quietest);
    EXPECT_LE(loudest - quietest, kLoudnessSpread);
}

TEST_F(Content, TwoRunsGiveTheSameBytes) {
    std::string second = MakeTempDir();
    ASSERT_EQ(RunGenerator("'" + second + "'"), 0);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().front() == '.') continue;  // the build's stamp
        SCOPED_TRACE(e.path().filename().string());
        fs::path other = fs::path(second) / e.path().filename();
        ASSERT_TRUE(fs::exists(other));
        EXPECT_TRUE(ReadFile(e.path()) == ReadFile(other));
        ++files;
    }
    EXPECT_EQ(files, static_cast<size_t>(
                         std::distance(fs::directory_iterator(second), fs::directory_iterator())));
    RemoveTestFolder(second);
}

TEST_F(Content, EveryNameTheShowOpensExists) {
    std::vector<const char*> names(std::begin(kPhotos), std::end(kPhotos));
    names.insert(names.end(), std::begin(kScreens), std::end(kScreens));
    for (const tgasize_t& t : kTgas) names.push_back(t.name);
    names.insert(names.end(), {"mouse.tga", "font.tga"});
    names.insert(names.end(), std::begin(kModules), std::end(kModules));
    for (const char* n : names) EXPECT_TRUE(fs::is_regular_file(At(n))) << n;
}

TEST(ContentTool, RefusesBadUseWithAMessage) {
    std::string err;
    EXPECT_EQ(RunGenerator("", &err), 2);
    EXPECT_NE(err.find("usage"), std::string::npos) << err;
    // An output folder that cannot be made: its parent is a plain file.
    std::string scratch = MakeTempDir();
    std::ofstream(scratch + "/plain") << "x";
    EXPECT_EQ(RunGenerator("'" + scratch + "/plain/out'", &err), 1);
    EXPECT_NE(err.find("kw3content:"), std::string::npos) << err;
    RemoveTestFolder(scratch);
}

}  // namespace

#endif
