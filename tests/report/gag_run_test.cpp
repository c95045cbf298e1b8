// The gag page on the simulated PC: which picture and captions a frame shows, what ends
// the page, and that the show's widgets see every event it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "extras_fixture.h"
#include "input/widget.h"
#include "report/gag.h"
#include "report/show.h"

namespace {

using extras::Near;
using extras::PixelOf;
using extras::rgb_t;

constexpr rgb_t kColours[3] = {{220, 20, 20}, {20, 200, 40}, {30, 40, 210}};

// Stands in for the show's widgets: notes the kind of every event handed to it.
class recorder_c : public widget_c {
  public:
    explicit recorder_c(std::vector<int>* log) : widget_c(nullptr, nullptr, point_c()), seen(log) {}
    void Draw(rect_c) override {}
    void Update(rect_c) override {}
    void HandleEvent(event_t event) override { seen->push_back(event.kind); }
    std::vector<int>* seen;
};

bool IsText(const std::vector<uint8_t>& frame, int x, int y) {
    const uint32_t p = PixelOf(frame, x, y);
    return extras::Blue(p) >= 250 && extras::Green(p) >= 250 && extras::Red(p) >= 250;
}

class GagRun : public ExtrasTest {
  protected:
    void SetUp() override {
        ExtrasTest::SetUp();
        OpenDisplay(32);
        SetFontImage(extras::BlockFont());
        uiRoot = new container_c(vesa->backBuffer, nullptr, point_c(0, 0));
        uiRoot->AddChild(new recorder_c(&seen));
    }
    void TearDown() override {
        delete uiRoot;
        uiRoot = nullptr;
        ExtrasTest::TearDown();
    }
    std::vector<int> seen;
};

TEST_F(GagRun, ShowsThePictureOfTheMomentAndEndsOnALeftRelease) {
    struct Case {
        double releaseAt;
        const char* missing;  // a picture left out, or null
        int picture;          // index into kColours of what the last frame shows
        bool topCaption;
    } cases[] = {
        {0.05, nullptr, 0, false},     // the first eighth of a second, caption still off
        {1.06, nullptr, 2, false},     // eighth number 8: 8 mod 3 = 2, the third picture
        {1.30, nullptr, 1, true},      // eighth 10; sixty-fourth 83, 83 & 31 = 19: caption on
        {1.30, "ryu02.jpg", 0, true},  // a missing picture leaves the frame before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "release at " << c.releaseAt);
        std::vector<testmodules::member_t> files;
        for (int i = 0; i < 3; ++i) {
            char name[sizeof(GAG_TEMPLATE)];
            GagPictureName(i + 1, name);
            if (!c.missing || std::strcmp(name, c.missing) != 0) {
                files.push_back({name, extras::SolidJpeg(kColours[i])});
            }
        }
        Assets(files);
        machine::ClearKeys();
        seen.clear();

        // Neither the right button nor a key ends the page; the key waits for the show.
        machine::PushKey(' ');
        eventManager->PutEvent(Event(EVENT_RIGHT_DOWN, 320, 240, 2));
        eventManager->PutEvent(Event(EVENT_RIGHT_UP));
        eventManager->PutEvent(Event(EVENT_MOVE, 600, 10));
        extras::snapshots_t at({});
        at.PutEventAt(c.releaseAt, Event(EVENT_LEFT_UP, 600, 10));
        const int64_t start = machine::sim::Now_ns();
        GagScreen();
        EXPECT_NEAR(extras::SecondsSince(start), c.releaseAt, 0.02);

        EXPECT_EQ(seen,
                  (std::vector<int>{EVENT_RIGHT_DOWN, EVENT_RIGHT_UP, EVENT_MOVE, EVENT_LEFT_UP}));
        EXPECT_EQ(eventManager->Pending(), 0);
        EXPECT_NE(machine::KeyWaiting(), 0);

        const image_c& back = *vesa->backBuffer;
        const std::vector<uint8_t> frame(back.pixels, back.pixels + 640 * 480 * 4);
        EXPECT_TRUE(Near(PixelOf(frame, 320, 240), kColours[c.picture]));
        // "*NO FEMALE..." at (10, 10) and "WATCH ..." at (10, 460), in white blocks.
        EXPECT_EQ(IsText(frame, 12, 15), c.topCaption);
        EXPECT_TRUE(IsText(frame, 12, 470));
        EXPECT_FALSE(IsText(frame, 12, 455));
        assets.reset();
    }
}

// Only a left release from the queue ends the page: without a queue it would never end, so
// it is not shown at all.
TEST_F(GagRun, WithoutAnEventQueueThePageIsNotShown) {
    delete eventManager;
    eventManager = nullptr;
    const std::vector<uint8_t> before(vesa->backBuffer->pixels,
                                      vesa->backBuffer->pixels + 640 * 480 * 4);
    const int64_t start = machine::sim::Now_ns();
    GagScreen();
    EXPECT_LT(machine::sim::Now_ns() - start, 10'000'000);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), vesa->backBuffer->pixels));
    EXPECT_TRUE(seen.empty());
}

}  // namespace
