// The intro on the simulated PC: its phases, their lengths, the left release that cuts the
// smear short, the screen depths and the pictures that are missing or of another size.
#include <gtest/gtest.h>

#include "base/random.h"
#include "extras_fixture.h"
#include "report/intro.h"

namespace {

using extras::Blue;
using extras::Near;
using extras::Pixel;
using extras::rgb_t;

constexpr rgb_t kSecond = {200, 30, 90};

// Bright blue on the left half, black on the right: the smear's width shows at the edge.
std::vector<uint8_t> SplitPicture(int width = 640, int height = 480) {
    return extras::MakeJpeg(width, height, [width](int x, int) {
        return x < width / 2 ? rgb_t{40, 80, 250} : rgb_t{0, 0, 0};
    });
}

bool ScreenIsBlack() {
    const surface_c& s = vesa->screen;
    const size_t bytes = static_cast<size_t>(s.width) * s.height * s.bytesPerPixel;
    for (size_t i = 0; i < bytes; ++i) {
        if (s.pixels[i] != 0) return false;
    }
    return true;
}

bool Logged(const std::string& text) {
    for (int i = 0; i < ErrorLogCount(); ++i) {
        if (ErrorLogEntry(i).message == text) return true;
    }
    return false;
}

class IntroRun : public ExtrasTest {};

TEST_F(IntroRun, PhasesLastTheirTimeAndLeaveTheScreenBlack) {
    enum class left_t { smear, secondPicture, untouched };
    struct Case {
        const char* name;
        int bpp;
        bool first, second;
        int firstWidth;
        double seconds;  // smear 4.01, pauses and wave 3.56 each, noise 2.17
        left_t backBuffer;
    } cases[] = {
        {"all phases at 32 bits", 32, true, true, 640, 16.86, left_t::smear},
        {"all phases at 16 bits", 16, true, true, 640, 16.86, left_t::secondPicture},
        {"all phases at 15 bits", 15, true, true, 640, 16.86, left_t::secondPicture},
        {"no first picture", 32, false, true, 640, 9.29, left_t::untouched},
        {"no second picture", 32, true, false, 640, 9.74, left_t::smear},
        {"neither picture", 32, false, false, 640, 2.17, left_t::untouched},
        {"a smaller first picture", 32, true, true, 320, 16.86, left_t::smear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine::sim::Reset();
        ResetErrorLog();
        std::vector<testmodules::member_t> files;
        if (c.first)
            files.push_back({"vorn.jpg", SplitPicture(c.firstWidth, c.firstWidth * 3 / 4)});
        if (c.second) files.push_back({"in1.jpg", extras::SolidJpeg(kSecond)});
        Assets(files);
        OpenDisplay(c.bpp);
        image_c* back = vesa->backBuffer;
        std::memset(back->pixels, 0x66, 640 * 480 * 4);

        // The smear draws a frame at every step of the simulated clock; a coarser step while
        // it runs keeps the test quick without changing what the phases do.
        extras::snapshots_t at({});
        if (c.first) {
            machine::sim::SetStep_ns(4'000'000);
            at.DoAt(3.9, [] { machine::sim::SetStep_ns(1'000'000); });
        }
        const int64_t start = machine::sim::Now_ns();
        PlayIntro();
        EXPECT_NEAR(extras::SecondsSince(start), c.seconds, 0.15);
        EXPECT_TRUE(ScreenIsBlack());
        EXPECT_EQ(Logged("unable to open vorn.jpg"), !c.first);
        EXPECT_EQ(Logged("unable to open in1.jpg"), !c.second);

        switch (c.backBuffer) {
            case left_t::smear: {
                // The last frame has width 1: the picture's blue channel as grey, with the
                // ten top rows cleared and the edge as sharp as in the picture.
                const int edge = c.firstWidth / 2;
                EXPECT_EQ(Pixel(*back, 100, 2), 0u);
                EXPECT_EQ(Pixel(*back, 100, 7), 0u);
                const uint32_t lit = Pixel(*back, edge - 20, 100);
                EXPECT_NEAR(Blue(lit), 250, 3);
                EXPECT_EQ(lit, (lit & 255) * 0x01010101u) << "all four bytes the grey";
                EXPECT_NEAR(Blue(Pixel(*back, edge + 20, 100)), 0, 3);
                if (c.firstWidth != 640) {
                    EXPECT_TRUE(Logged("vorn.jpg is 320x240, shown as 640x480"));
                    EXPECT_EQ(Pixel(*back, 100, 300), 0u) << "below the small picture: black";
                }
                break;
            }
            case left_t::secondPicture:
                EXPECT_TRUE(Near(Pixel(*back, 320, 240), kSecond));
                EXPECT_TRUE(Near(Pixel(*back, 5, 475), kSecond));
                break;
            case left_t::untouched: EXPECT_EQ(Pixel(*back, 320, 240), 0x66666666u); break;
        }
        delete vesa;
        vesa = nullptr;
        assets.reset();
    }
}

TEST_F(IntroRun, LeftReleaseEndsTheSmearAfterItsFrameAndNothingLaterShortensTheIntro) {
    Assets({{"vorn.jpg", SplitPicture()}, {"in1.jpg", extras::SolidJpeg(kSecond)}});
    OpenDisplay(32);
    // One record a frame: the move goes in the first frame, the release in the second, and
    // the second release waits for the show.
    eventManager->PutEvent(Event(EVENT_MOVE));
    eventManager->PutEvent(Event(EVENT_LEFT_UP));
    eventManager->PutEvent(Event(EVENT_LEFT_UP));

    const int64_t start = machine::sim::Now_ns();
    PlayIntro();
    EXPECT_NEAR(extras::SecondsSince(start), 12.85, 0.15) << "the pause and both dissolves as ever";
    EXPECT_EQ(eventManager->Pending(), 13);
    EXPECT_EQ(eventManager->GetEvent().kind, EVENT_LEFT_UP);
    EXPECT_TRUE(ScreenIsBlack());

    // The smear stopped at its widest: the edge is spread over far more than 40 pixels.
    const image_c& back = *vesa->backBuffer;
    const int left = Blue(Pixel(back, 300, 100)), right = Blue(Pixel(back, 340, 100));
    EXPECT_LT(std::abs(left - right), 10);
    EXPECT_GT(left, 60);
    EXPECT_LT(left, 190);
}

TEST_F(IntroRun, WaveDissolveFollowsItsMapIntoThePicture) {
    OpenDisplay(32);
    std::memset(vesa->screen.pixels, 0x44, 640 * 480 * 4);
    image_c picture(640, 480, 32);
    std::memset(picture.pixels, 0xC8, 640 * 480 * 4);
    std::vector<uint8_t> map(INTRO_PIXELS);
    FillWaveMap(map.data());

    extras::snapshots_t at({1.5}, true);
    const int64_t start = machine::sim::Now_ns();
    DissolveScreen(DISSOLVE_WAVE, &picture);
    EXPECT_NEAR(extras::SecondsSince(start), 3.56, 0.05);
    ASSERT_FALSE(at.taken[0].empty());

    // 1.5 s in, the level is about 108: low thresholds show the picture, high ones not yet.
    int shown = 0, waiting = 0;
    for (int32_t i = 0; i < INTRO_PIXELS; i += 97) {
        const uint8_t v = at.taken[0][static_cast<size_t>(i) * 4];
        if (map[i] <= 100) {
            ASSERT_EQ(v, 0xC8) << "threshold " << int(map[i]);
            ++shown;
        } else if (map[i] >= 116) {
            ASSERT_EQ(v, 0x44) << "threshold " << int(map[i]);
            ++waiting;
        }
    }
    EXPECT_GT(shown, 100);
    EXPECT_GT(waiting, 100);
    EXPECT_EQ(std::vector<uint8_t>(vesa->screen.pixels, vesa->screen.pixels + 640 * 480 * 4),
              std::vector<uint8_t>(picture.pixels, picture.pixels + 640 * 480 * 4));
}

TEST_F(IntroRun, NoiseDissolveStartsAtLevel100AndEndsBlack) {
    OpenDisplay(16);
    std::memset(vesa->screen.pixels, 0x44, 640 * 480 * 2);
    std::vector<uint8_t> map(INTRO_PIXELS);
    SeedRandom(7);
    FillNoiseMap(map.data());
    SeedRandom(7);

    extras::snapshots_t at({0.03}, true);
    const int64_t start = machine::sim::Now_ns();
    DissolveScreen(DISSOLVE_NOISE, nullptr);
    EXPECT_NEAR(extras::SecondsSince(start), 2.17, 0.05);
    ASSERT_FALSE(at.taken[0].empty());

    // In 16-bit units: at most 0.03 s in the level is 100 to 102.
    int black = 0, kept = 0;
    for (int32_t i = 0; i < INTRO_PIXELS; ++i) {
        uint16_t v;
        std::memcpy(&v, at.taken[0].data() + static_cast<size_t>(i) * 2, 2);
        if (map[i] <= 100) {
            ASSERT_EQ(v, 0) << "threshold " << int(map[i]);
            ++black;
        } else if (map[i] > 102) {
            ASSERT_EQ(v, 0x4444) << "threshold " << int(map[i]);
            ++kept;
        }
    }
    EXPECT_GT(black, 1000);  // the borders alone are 2236 pixels
    EXPECT_GT(kept, 1000);
    EXPECT_TRUE(ScreenIsBlack());
}

}  // namespace
