// The slide change on the simulated PC: markers, texts, the picture and its cross-fade,
// and the song that goes with the slide.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/errorlog.h"
#include "base/options.h"
#include "base/timebase.h"
#include "gfx/jpeg.h"
#include "gfx/vesa.h"
#include "input/imagebutton.h"
#include "input/textbox.h"
#include "input/widget.h"
#include "music/music.h"
#include "platform/machine.h"
#include "platform/service.h"
#include "platform/sim/host_sim.h"
#include "platform/sim/stage.h"
#include "report/show.h"
#include "report/show_assets.h"
#include "report/show_fixture.h"
#include "report/slides.h"
#include "support/testdir.h"

namespace {

TEST(ChapterMarkers, RowOfEachSlide) {
    // Slides first to last inclusive share one marker row, so {37, 51, 249} asks for row 249
    // fifteen times and {7, 7, 144} checks a single slide.
    struct markercase_t {
        int32_t first, last, row;
    };
    const markercase_t cases[] = {
        {0, 0, 124},   {7, 7, 144},   {9, 9, 150},   {10, 10, 154}, {37, 51, 249},
        {52, 52, 285}, {53, 53, 295}, {55, 55, 317}, {64, 64, 344},
    };
    for (const markercase_t& c : cases) {
        for (int32_t n = c.first; n <= c.last; ++n) {
            EXPECT_EQ(MarkerPosition(n), c.row) << "slide " << n;
        }
    }
}

TEST(ChapterMarkers, PositionIsRoundedToAFloat) {
    // 0.9 is not a float; the row comes from 0.899999976, which is why slide 9 gets 150.
    EXPECT_EQ(ChapterPosition(9), 0.9f);
    EXPECT_LT(static_cast<double>(ChapterPosition(9)), 0.9);
    EXPECT_EQ(ChapterPosition(10), 1.0f);
    EXPECT_EQ(ChapterPosition(53), static_cast<float>(5.0 - 2.0 / 3.0));
    // The whole part of a position is the chapter index, the fraction how far the slide lies into
    // that chapter. Slide 53 gives about 4.33, so k is 4 and 52 <= 53 < 55 has to hold. A fraction
    // rounded up to the next whole number would name the wrong chapter.
    for (int32_t n = 0; n < SLIDE_COUNT; ++n) {
        const float p = ChapterPosition(n);
        const int32_t k = static_cast<int32_t>(p);
        EXPECT_GE(n, chapterTable[k]) << n;
        EXPECT_LT(n, chapterTable[k + 1]) << n;
        if (n > 0) {
            EXPECT_GT(p, ChapterPosition(n - 1)) << n;
        }
    }
}

constexpr uint32_t BACKGROUND = 0xFF102030u;

// The show screen on a 32-bit simulated display, in a folder of its own that holds the
// assets each test writes.
class SlideScreen : public ::testing::Test {
  protected:
    // The globals are saved before the first ASSERT, because gtest runs TearDown even after a
    // fatal failure here, and TearDown puts them back. The songs start at -1 so that song 0
    // differs from them, and fineTimeUsers at 0 so that a test can see whether a slide change left
    // a user behind.
    void SetUp() override {
        machine::sim::Reset();
        ResetErrorLog();
        NeedBlendTables();
        UseTestFont();
        savedVesa = vesa;
        savedMouse = mouse;
        mouse = nullptr;
        savedVendor = cpuVendor;
        cpuVendor = 1;
        currentSong = wantedSong = -1;
        musicVolume = targetVolume = 0;
        fineTimeUsers = 0;

        folder = std::make_unique<testdir_t>(testdir_t::ENTER);
        dir = folder->path();

        vesa = new vesa_c;
        ASSERT_EQ(vesa->SetMode(640, 480, 32), 1);
        ASSERT_NE(vesa->backBuffer, nullptr);
        Write("mr.tga", SolidTga(10, 12, 0xFFFF00FFu));
        Write("ml.tga", SolidTga(10, 12, 0xFF00FFFFu));
    }

    void TearDown() override {
        // The interface goes first, while the display and the font still exist, and the test's own
        // display is deleted before the saved pointer overwrites the reference to it.
        DestroyUserInterface();
        delete vesa;
        vesa = savedVesa;
        mouse = savedMouse;
        cpuVendor = savedVendor;
        FreeFont();
        folder.reset();
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteFile(dir + "/" + name, bytes);
    }

    // The show screen without its background picture: a plain colour to see repaints by.
    void Build() {
        BuildUserInterface();
        Fill(*vesa->backBuffer, BACKGROUND);
        // The cast is unchecked and relies on the background being the first child of the root.
        // The old image is deleted here; the new one is left to the widget.
        auto* background = static_cast<imagebutton_c*>(uiRoot->children->widget);
        delete background->image;
        background->image = MakePicture(640, 480, BACKGROUND);
        background->bounds = rect_c(0, 0, 640, 480, 640, 480);
        uiRoot->Update(rect_c(0, 0, 640, 480, 640, 480));
        vesa->Flip();
    }

    uint32_t Back(int x, int y) const { return PixelAt(*vesa->backBuffer, x, y); }

    // The visible screen, as the monitor shows it, against the back buffer's colours.
    uint32_t Screen(int x, int y) const {
        // ScreenRgb holds three bytes per pixel, red first, in rows of 640. Pixel (160, 155)
        // starts at (155 * 640 + 160) * 3 = 298080.
        const auto rgb = machine::sim::ScreenRgb();
        const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
        return 0xFF000000u | rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
    }

    std::unique_ptr<image_c> Decoded(const char* name) {
        return std::unique_ptr<image_c>(LoadJPG(name));
    }

    // The picture lies at (194, 105) on the screen, pixel for pixel.
    void ExpectPictureShown(const char* name) {
        // The expected pixels come from decoding the same file again, so the losses of JPEG do not
        // count as differences. A failed ASSERT here leaves only this helper, not the calling
        // test.
        const auto picture = Decoded(name);
        ASSERT_TRUE(picture);
        const auto rgb = machine::sim::ScreenRgb();
        int wrong = 0;
        for (int y = 0; y < picture->height; ++y) {
            for (int x = 0; x < picture->width; ++x) {
                const uint32_t want = PixelAt(*picture, x, y) & 0xFFFFFFu;
                const size_t at =
                    (static_cast<size_t>(y + SLIDE_PICTURE_Y) * 640 + x + SLIDE_PICTURE_X) * 3;
                const uint32_t got = rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
                if (got != want && wrong++ < 3) {
                    ADD_FAILURE() << name << " at " << x << "," << y << ": " << std::hex << got
                                  << " instead of " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::unique_ptr<testdir_t> folder;
    std::string dir;
    vesa_c* savedVesa = nullptr;
    mouse_c* savedMouse = nullptr;
    uint8_t savedVendor = 0;
};

TEST_F(SlideScreen, FirstSlideAppearsAtOnceWithItsTextsMarkersAndSong) {
    Write("100.JPG", PhotoJpeg(440, 310, 30, 90, 150));
    Build();
    const int64_t before = machine::sim::Now_ns();
    EXPECT_EQ(ShowSlide(9), 1);
    EXPECT_LT(machine::sim::Now_ns() - before, 100'000'000) << "no fade for the first slide";

    ExpectPictureShown("100.JPG");
    EXPECT_EQ(headingBox->text, slideTable[9].heading);
    EXPECT_EQ(captionBox->text, slideTable[9].caption);
    EXPECT_EQ(headingBox->box.x1, 10);
    EXPECT_EQ(headingBox->box.h, 300) << "the boxes keep their rectangles";
    EXPECT_EQ(captionBox->box.w, 620);
    EXPECT_EQ(markerRight->position.y, 150);
    EXPECT_EQ(markerLeft->position.y, 150);
    EXPECT_EQ(markerRight->position.x, 10);
    EXPECT_EQ(markerLeft->position.x, 155);
    EXPECT_EQ(markerLeft->bounds.y2, 162);
    EXPECT_EQ(Screen(160, 155), 0xFF00FEFEu) << "the left marker is on screen";
    EXPECT_EQ(wantedSong, 0);
    EXPECT_EQ(fineTimeUsers, 0);
}

TEST_F(SlideScreen, NextSlideCrossFadesForHalfASecondAndReplacesThePicture) {
    Write("100.JPG", PhotoJpeg(440, 310, 200, 200, 200, true));
    Write("101.JPG", PhotoJpeg(440, 310, 100, 100, 100, true));
    Build();
    ASSERT_EQ(ShowSlide(9), 1);
    imagebutton_c* first = slidePictureWidget;
    // The list node is remembered as well as the widget, because the new widget has to end up in
    // this same node. The search has no end check: the picture widget must be in the list.
    container_c::node_t* place = uiRoot->children;
    while (place->widget != first) place = place->next;

    // Watch the screen at the picture's corner during the fade.
    // And the fade factor of the frame: the table's entry for -256 holds its negative.
    static std::vector<int>* samples = nullptr;
    static std::vector<int>* factors = nullptr;
    static bool hooked = false;
    std::vector<int> seen;
    std::vector<int> weights;
    samples = &seen;
    factors = &weights;
    // Sets the factor to 0 before sampling, so that samples taken before the fade begins give a
    // weight of 0 and can be told from the fade itself.
    FillFadeTable(0);
    // The hook can outlast this test's local vectors, so it reaches them through the static
    // pointers, which are cleared right after the fade. The static flag keeps a repeated run of
    // the test from adding a second hook.
    if (!hooked) {
        hooked = true;
        machine::AddServiceHook(1000, [](int64_t) {
            if (!samples || !vesa || !vesa->frameBuffer) return;
            const uint8_t* p =
                vesa->frameBuffer + (SLIDE_PICTURE_Y * 640 + SLIDE_PICTURE_X + 7) * 4;
            samples->push_back(p[1]);
            factors->push_back(-fadeTable[256]);
        });
    }
    const int64_t before = machine::sim::Now_ns();
    EXPECT_EQ(ShowSlide(10), 1);
    samples = nullptr;
    factors = nullptr;
    const int64_t took = machine::sim::Now_ns() - before;
    EXPECT_GE(took, 490'000'000);
    EXPECT_LT(took, 700'000'000);

    EXPECT_EQ(place->widget, slidePictureWidget) << "the new picture takes the old one's place";
    EXPECT_NE(slidePictureWidget, first);
    ExpectPictureShown("101.JPG");
    EXPECT_EQ(fineTimeUsers, 0);

    // From the old grey to the new one, never back, and mostly in between.
    const auto oldGrey = Decoded("100.JPG");
    const auto newGrey = Decoded("101.JPG");
    const int a = (PixelAt(*oldGrey, 7, 0) >> 8) & 255;
    const int b = (PixelAt(*newGrey, 7, 0) >> 8) & 255;
    ASSERT_GT(seen.size(), 100u);
    // Read backwards the samples must ascend, so forwards they never rise. Equal neighbours pass,
    // since several service points can fall within one fade step.
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend())) << "the fade runs one way";
    // One step below a is allowed: with a at 200, a weight of 255 gives 200 * 255 / 256 = 199 once
    // the fraction is dropped.
    EXPECT_GE(seen.front(), a - 1);
    EXPECT_EQ(seen.back(), b);
    const auto between =
        std::count_if(seen.begin(), seen.end(), [&](int v) { return v < a - 1 && v > b; });
    EXPECT_GT(between, 100) << "frames of the fade itself reached the screen";

    // The old picture's weight is (255 - a) / 256: it starts at 255 with a = 0, never
    // reaches 256 (the old picture unchanged), and falls from there.
    ASSERT_FALSE(weights.empty());
    EXPECT_EQ(*std::max_element(weights.begin(), weights.end()), 255);
    // Skips the zeros recorded before the fade began; without that, the jump from 0 to 255 would
    // count as a rise.
    const auto fading = std::find_if(weights.begin(), weights.end(), [](int k) { return k != 0; });
    EXPECT_TRUE(std::is_sorted(fading, weights.end(), std::greater<int>()));
    EXPECT_GE(*std::min_element(weights.begin(), weights.end()), 0);
}

TEST_F(SlideScreen, MissingPhotographKeepsTheSlideButChangesTheSong) {
    Write("100.JPG", PhotoJpeg(440, 310, 30, 90, 150));
    Build();
    ASSERT_EQ(ShowSlide(9), 1);
    // Lets song 0 start and its volume rise to 63, in at most 400 steps of 7 ms, or 2.8 s of
    // simulated time. A song that never starts then fails the next check instead of hanging the
    // test.
    for (int i = 0; i < 400 && musicVolume < 63; ++i) {
        machine::sim::RunFor_ns(7'000'000);
        UpdateMusic();
    }
    ASSERT_EQ(currentSong, 0);
    ResetErrorLog();

    // 004.JPG was not written, so the load fails and ShowSlide returns 0, yet it has asked for the
    // song of slide 8. The log was emptied just before, so the one entry comes from this call.
    EXPECT_EQ(ShowSlide(8), 0);
    EXPECT_EQ(wantedSong, 1);
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_EQ(ErrorLogEntry(0).level, ERR_FAILURE);
    EXPECT_STREQ(ErrorLogEntry(0).module, "LoadJPG(char*);");
    EXPECT_STREQ(ErrorLogEntry(0).message, "unable to open 004.JPG");
    ExpectPictureShown("100.JPG");
    EXPECT_EQ(headingBox->text, slideTable[9].heading);
    EXPECT_EQ(markerRight->position.y, 150);

    for (int i = 0; i < 400 && currentSong != 1; ++i) {
        machine::sim::RunFor_ns(7'000'000);
        UpdateMusic();
    }
    EXPECT_EQ(currentSong, 1);
}

TEST_F(SlideScreen, MarkersLeaveNothingBehindWhenTheyMove) {
    Write("410.JPG", PhotoJpeg(440, 310, 30, 90, 150));
    Write("501.JPG", PhotoJpeg(440, 310, 90, 30, 150));
    Build();
    ASSERT_EQ(ShowSlide(51), 1);
    EXPECT_EQ(markerRight->position.y, 249);
    EXPECT_NE(Screen(15, 255), BACKGROUND);
    ASSERT_EQ(ShowSlide(52), 1);
    EXPECT_EQ(markerRight->position.y, 285);
    EXPECT_EQ(markerLeft->position.y, 285);
    // A marker is 12 rows high, so the old one covered rows 249 to 260 and the new one covers 285
    // to 296. Row 255 belongs only to the old place and row 290 only to the new.
    EXPECT_EQ(Screen(15, 255), BACKGROUND) << "the old place is painted over";
    EXPECT_EQ(Screen(160, 255), BACKGROUND);
    EXPECT_EQ(Screen(15, 290), 0xFFFE00FEu);
}

TEST_F(SlideScreen, LastSlidesEmptyTheHeading) {
    Write("608.JPG", PhotoJpeg(440, 310, 30, 90, 150));
    Write("603.JPG", PhotoJpeg(440, 310, 90, 30, 150));
    Build();
    ASSERT_EQ(ShowSlide(62), 1);
    EXPECT_FALSE(headingBox->text.empty());
    ASSERT_EQ(ShowSlide(63), 1);
    EXPECT_EQ(headingBox->text, "");
    // Walks the strip left of the picture, which starts at column 194, in steps of 5. Both markers
    // lie in this strip and are skipped at their current place; everything else has to be
    // background again after the heading of slide 62.
    for (int y = 100; y < 400; y += 5) {
        for (int x = 10; x < 194; x += 5) {
            if (x >= 10 && x < 20 && y >= markerRight->position.y && y < markerRight->bounds.y2)
                continue;
            if (x >= 155 && x < 165 && y >= markerLeft->position.y && y < markerLeft->bounds.y2)
                continue;
            ASSERT_EQ(Back(x, y), BACKGROUND) << x << "," << y;
        }
    }
}

TEST_F(SlideScreen, PictureLargerThanTheScreenStaysInsideTheBackBuffer) {
    Write("100.JPG", PhotoJpeg(440, 310, 30, 90, 150));
    Write("101.JPG", PhotoJpeg(640, 480, 90, 30, 150));
    Build();
    ASSERT_EQ(ShowSlide(9), 1);
    ASSERT_EQ(ShowSlide(10), 1);
    // The image keeps its full size and only its drawing is cut off. Placed at (194, 105) it would
    // reach column 833 and row 584, so the last pixel of the back buffer, (639, 479), has to show
    // picture pixel (445, 374).
    EXPECT_EQ(slidePictureWidget->image->width, 640);
    EXPECT_EQ(Back(639, 479), PixelAt(*slidePictureWidget->image, 639 - 194, 479 - 105));
}

}  // namespace
