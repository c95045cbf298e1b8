// The whole run through kw3sim with the default content: intro, show, gag page, credits and
// the white screen, checked on captured frames (frame n is the screen at n / 60 seconds).
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/jpeg_fixture.h"
#include "report/intro.h"
#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

namespace fs = std::filesystem;

struct frame_t {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const {
        return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    }
};

frame_t ReadPng(const fs::path& path) {
    frame_t f;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return f;
    image.format = PNG_FORMAT_RGB;
    f.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, f.rgb.data(), 0, nullptr)) return {};
    f.width = static_cast<int>(image.width);
    f.height = static_cast<int>(image.height);
    return f;
}

jpegreference_t Picture(const std::string& name) {
    std::ifstream in(std::string(KW3_BINARY_DIR) + "/content/" + name, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    return file.empty() ? jpegreference_t{} : ReferenceDecode(file);
}

const uint8_t* At(const jpegreference_t& p, int x, int y) {
    return p.samples.data() + (static_cast<size_t>(y) * p.width + x) * 3;
}

int FrameAt(double seconds) {
    return static_cast<int>(seconds * 60);
}

std::string FrameName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", n);
    return name;
}

// Rows y1..y2 (exclusive), columns x1..x2 of the frame against the picture, exactly.
int Differences(const frame_t& f, const jpegreference_t& p, int x1, int y1, int x2, int y2) {
    int differ = 0;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            if (std::memcmp(f.At(x, y), At(p, x, y), 3) != 0) ++differ;
        }
    }
    return differ;
}

// Input of the run. The intro ends at about 16.9 s.
constexpr const char* kScript =
    "18.00 move 474 20\n"  // over the gag button, (450, 0), 48 x 40
    "18.50 down left\n"
    "18.60 up left\n"      // the gag page starts
    "20.00 move 600 16\n"  // over the exit button's place, (570, 0), 64 x 32
    "20.40 down left\n"
    "20.45 up left\n"     // ends the gag page, counts for the exit button: the show ends
    "33.00 key space\n";  // in the middle of the credits: straight to the fade to white

TEST(WholeRun, IntroShowGagPageCreditsAndTheWhiteScreen) {
    const std::string pak = std::string(KW3_BINARY_DIR) + "/kw3.pak";
    if (!fs::exists(pak) || !fs::exists(std::string(KW3_BINARY_DIR) + "/content/vorn.jpg")) {
        GTEST_SKIP() << "the default content is not built";
    }
    // The frames go with the folder however the test ends.
    const testdir_t folder;
    const std::string dir = folder.path();
    fs::create_symlink(pak, dir + "/kw3.pak");
    fs::create_symlink(std::string(KW3_BINARY_DIR) + "/kw3.paq", dir + "/kw3.paq");
    fs::create_directory(dir + "/frames");
    std::ofstream(dir + "/script.txt") << kScript;

    const std::vector<double> moments = {1.0,  5.0,   9.0,   12.5, 14.95,
                                         17.8, 19.65, 19.90, 30.0, 34.0};
    // Only the frames looked at are written, and everything from the end of the fade to
    // white on.
    std::string frames;
    for (const double t : moments) frames += std::to_string(FrameAt(t)) + ",";
    const int lastFrom = FrameAt(34.5);
    frames += std::to_string(lastFrom) + "-99999999";
    const runresult_t result = RunProgram(KW3SIM_PATH, "-nosound -amdrulez", dir,
                                          "KW3_PLAYBACK=script.txt KW3_CAPTURE=frames "
                                          "KW3_CAPTURE_FRAMES=" +
                                              frames);

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("occured"), std::string::npos) << result.out;

    auto frame = [&](double t) {
        frame_t f = ReadPng(dir + "/frames/" + FrameName(FrameAt(t)));
        EXPECT_EQ(f.width, 640) << "no frame at " << t << " s";
        EXPECT_EQ(f.height, 480) << "no frame at " << t << " s";
        return f;
    };
    const jpegreference_t vorn = Picture("vorn.jpg"), in1 = Picture("in1.jpg"),
                          gag2 = Picture("ryu02.jpg"), gag3 = Picture("ryu03.jpg");
    ASSERT_EQ(vorn.width, 640);
    ASSERT_EQ(in1.width, 640);

    {
        SCOPED_TRACE("1 s into the smear: grey and still wide");
        const frame_t f = frame(1.0);
        if (f.width == 640) {
            int grey = 0, sharp = 0;
            for (int y = 10; y < 475; y += 5) {
                for (int x = 0; x < 640; x += 5) {
                    const uint8_t* p = f.At(x, y);
                    grey += p[0] == p[1] && p[1] == p[2];
                    sharp += p[0] == At(vorn, x, y)[2];
                }
            }
            EXPECT_EQ(grey, 93 * 128);
            EXPECT_LT(sharp, 93 * 128 / 4) << "a smear 1478 pixels wide matches the picture rarely";
            EXPECT_EQ(f.At(320, 2)[0], 0);
        }
    }
    {
        SCOPED_TRACE("the pause after the smear: the blue channel as grey");
        const frame_t f = frame(5.0);
        if (f.width == 640) {
            int differ = 0;
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    // The ten top rows of the picture are cleared; rows 475 on were never shown.
                    const uint8_t want = y >= 10 && y < 475 ? At(vorn, x, y)[2] : 0;
                    const uint8_t* p = f.At(x, y);
                    differ += p[0] != want || p[1] != want || p[2] != want;
                }
            }
            EXPECT_EQ(differ, 0);
        }
    }
    {
        SCOPED_TRACE("the wave dissolve, level about 103");
        const frame_t f = frame(9.0);
        std::vector<uint8_t> map(INTRO_PIXELS);
        FillWaveMap(map.data());
        int fromIn1 = 0, fromVorn = 0;
        for (int y = 10; y < 470 && f.width == 640; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint8_t level = map[y * 640 + x];
                if (level <= 90) {
                    ASSERT_EQ(std::memcmp(f.At(x, y), At(in1, x, y), 3), 0) << x << ", " << y;
                    ++fromIn1;
                } else if (level >= 120) {
                    ASSERT_EQ(f.At(x, y)[0], At(vorn, x, y)[2]) << x << ", " << y;
                    ++fromVorn;
                }
            }
        }
        EXPECT_GT(fromIn1, 10000);
        EXPECT_GT(fromVorn, 10000);
    }
    {
        SCOPED_TRACE("the pause after the dissolve: the second picture, exactly");
        const frame_t f = frame(12.5);
        if (f.width == 640) {
            EXPECT_EQ(Differences(f, in1, 0, 0, 640, 480), 0);
        }
    }
    {
        // Ten passes of averaging leave the noise map between about 100 and 135, so the
        // dissolve to black is all but over half a second after it starts. 0.26 s in, the
        // level is about 119, the map's median.
        SCOPED_TRACE("the dissolve to black, level about 119");
        const frame_t f = frame(14.95);
        int black = 0, picture = 0;
        for (int y = 0; y < 480 && f.width == 640; y += 2) {
            for (int x = 0; x < 640; x += 2) {
                const uint8_t* p = f.At(x, y);
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
                    ++black;
                } else {
                    ASSERT_EQ(std::memcmp(p, At(in1, x, y), 3), 0) << x << ", " << y;
                    ++picture;
                }
            }
        }
        EXPECT_GT(black, 2000);
        EXPECT_GT(picture, 2000);
    }
    {
        SCOPED_TRACE("the show");
        const frame_t f = frame(17.8);
        int lit = 0;
        for (size_t i = 0; i + 2 < f.rgb.size(); i += 3)
            lit += f.rgb[i] | f.rgb[i + 1] | f.rgb[i + 2] ? 1 : 0;
        EXPECT_GT(lit, 200000) << "the show screen, not the black end of the intro";
        EXPECT_GT(Differences(f, in1, 0, 0, 640, 480), 200000);
    }
    {
        SCOPED_TRACE("the gag page 1.05 s in: the third picture, top caption off");
        const frame_t f = frame(19.65);
        if (f.width == 640) {
            EXPECT_EQ(Differences(f, gag3, 0, 0, 400, 460), 0);
            EXPECT_GT(Differences(f, gag3, 10, 460, 400, 480), 200) << "the bottom caption";
        }
    }
    {
        SCOPED_TRACE("the gag page 1.3 s in: the second picture, top caption on");
        const frame_t f = frame(19.90);
        if (f.width == 640) {
            EXPECT_EQ(Differences(f, gag2, 0, 40, 640, 460), 0);
            EXPECT_GT(Differences(f, gag2, 10, 10, 200, 30), 200) << "the top caption";
        }
    }
    {
        SCOPED_TRACE("the credits over the tinted show screen");
        const frame_t f = frame(30.0);
        int tinted = 0, other = 0;
        for (int y = 0; y < 480 && f.width == 640; y += 3) {
            for (int x = 0; x < 640; x += 3) {
                const uint8_t* p = f.At(x, y);
                // blue s, green and red s / 2, within the one step the cross-fade leaves
                const bool blueGrey = std::abs(p[0] - p[1]) <= 1 && std::abs(p[2] - 2 * p[1]) <= 3;
                (blueGrey ? tinted : other) += 1;
            }
        }
        EXPECT_GT(tinted, 30000);
        EXPECT_GT(other, 50) << "some lines of text";
        EXPECT_LT(other, 5000);
    }
    {
        SCOPED_TRACE("the fade to white, half way");
        const frame_t f = frame(34.0);
        int brighter = 0;
        for (int y = 0; y < 480 && f.width == 640; y += 4) {
            for (int x = 0; x < 640; x += 4) brighter += f.At(x, y)[1] >= 100;
        }
        EXPECT_GT(brighter, 120 * 160 * 9 / 10);
    }
    {
        // The last fade step writes pure white, but the program leaves the mode within the
        // same refresh: the last frame shown is the one before it, a step or two short.
        SCOPED_TRACE("the last picture of the show: white");
        frame_t last;
        for (int n = lastFrom; n < lastFrom + 600; ++n) {
            frame_t f = ReadPng(dir + "/frames/" + FrameName(n));
            if (f.width == 0) break;
            if (f.width == 640 && f.height == 480) last = std::move(f);
        }
        ASSERT_EQ(last.width, 640);
        for (size_t i = 0; i < last.rgb.size(); ++i) ASSERT_GE(last.rgb[i], 252) << i;
    }
}

// The browser cannot see the program's stores into the card's memory: only what its drawing
// routines declare is looked at on a still screen. The simulated PC tries that way and holds
// it against the whole frame at every refresh, over every kind of drawing: the intro's
// dissolves, the slides and their cross-fades, the cursor moved over a still slide, the gag
// page, the credits and the fade to white.
TEST(WholeRun, EveryDrawingOfTheProgramIsDeclaredToTheCard) {
    const std::string pak = std::string(KW3_BINARY_DIR) + "/kw3.pak";
    if (!fs::exists(pak)) GTEST_SKIP() << "the default content is not built";
    const testdir_t folder;
    const std::string dir = folder.path();
    fs::create_symlink(pak, dir + "/kw3.pak");
    fs::create_symlink(std::string(KW3_BINARY_DIR) + "/kw3.paq", dir + "/kw3.paq");
    std::ofstream script(dir + "/script.txt");
    for (int t = 18; t < 18 + 66; ++t) script << t << ".00 key right\n";  // past the last slide
    script << "40.50 move 320 240\n40.70 move 100 400\n40.90 move 600 20\n"
              "41.50 move 474 20\n41.60 down left\n41.70 up left\n"  // the gag page
              "90.00 key 27\n110.00 key 32\n";
    script.close();
    const runresult_t result = RunProgram(KW3SIM_PATH, "-nosound", dir,
                                          "KW3_PLAYBACK=script.txt KW3_SIM_LIMIT=200 "
                                          "KW3_SIM_STAGE=nowatch");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("without a declared write"), std::string::npos) << result.out;
}

}  // namespace
