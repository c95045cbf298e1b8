// What a mouse event taken by the main loop decides, once the buttons have counted it.
#include <string>

#include <gtest/gtest.h>

#include "base/errorlog.h"
#include "base/options.h"
#include "input/imagebutton.h"
#include "report/show.h"
#include "report/show_fixture.h"
#include "report/slides.h"

namespace {

// These tests build the real widgets, set the buttons' click counts by hand and pass
// TakeMouseEvent a bare event, so the counts and not the pointer position choose the action. Some
// cases go on to EndPass to see which slide would come up. The buttons are globals shared by all
// cases of a test, and cpuVendor must be set before the build because it decides whether gagButton
// exists.
class ShowMouse : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        savedVendor = cpuVendor;
    }
    // The widgets go first, while the font and the globals set up by the base class are still in
    // place. The log is cleared because building without pictures leaves entries in it.
    void TearDown() override {
        DestroyUserInterface();
        cpuVendor = savedVendor;
        ResetErrorLog();
        WidgetTest::TearDown();
    }
    // No pictures here: the widgets exist, the loaders have logged what is missing.
    void Build(uint8_t vendor) {
        cpuVendor = vendor;
        BuildUserInterface();
    }
    uint8_t savedVendor = 0;
};

constexpr int32_t NOW = 77 * 65536;

TEST_F(ShowMouse, ReleasesOnButtonsChooseTheSlide) {
    struct clickcase_t {
        const char* name;
        int32_t current;
        // Address of the global pointer, so null can stand for a release with no button lit.
        imagebutton_c** button;
        int32_t action;
        // Also -1 when the action is a GOTO to the slide already showing, such as chapter 4 from
        // slide 37.
        int32_t change;  // what the end of the pass shows, -1 nothing
    };
    Build(1);
    const clickcase_t cases[] = {
        {"chapter 1", 20, &chapterButtons[0], SHOW_ACTION_GOTO, 0},
        {"chapter 2", 20, &chapterButtons[1], SHOW_ACTION_GOTO, 10},
        {"chapter 3", 20, &chapterButtons[2], SHOW_ACTION_GOTO, 29},
        {"chapter 4", 20, &chapterButtons[3], SHOW_ACTION_GOTO, 37},
        {"chapter 4 again on its first slide", 37, &chapterButtons[3], SHOW_ACTION_GOTO, -1},
        {"chapter 5", 20, &chapterButtons[4], SHOW_ACTION_GOTO, 52},
        {"chapter 6", 20, &chapterButtons[5], SHOW_ACTION_GOTO, 55},
        {"previous", 9, &prevButton, SHOW_ACTION_GOTO, 8},
        {"previous on the first slide", 0, &prevButton, SHOW_ACTION_GOTO, -1},
        {"next", 9, &nextButton, SHOW_ACTION_GOTO, 10},
        {"next on the last slide", 64, &nextButton, SHOW_ACTION_GOTO, -1},
        {"exit", 9, &exitButton, SHOW_ACTION_LEAVE, -1},
        {"nothing lit", 9, nullptr, SHOW_ACTION_NONE, -1},
    };
    for (const clickcase_t& c : cases) {
        SCOPED_TRACE(c.name);
        showstate_t state;
        state.current = c.current;
        if (c.button) (*c.button)->clicked = 1;
        // The event lies at 0, 0 in every case; only the count set above tells the buttons apart.
        TakeMouseEvent(state, Event(EVENT_LEFT_UP, 0, 0), NOW);
        EXPECT_EQ(state.action, c.action);
        // Holds for the release with nothing lit as well: it restarts the idle time although it
        // decides no action.
        EXPECT_EQ(state.lastActivity, NOW);
        EXPECT_EQ(state.skipOutro, 0);
        if (c.button) {
            EXPECT_EQ((*c.button)->clicked, 0) << "the count is taken";
        }
        EXPECT_EQ(EndPass(state), c.change);
        EXPECT_EQ(state.done, c.action == SHOW_ACTION_LEAVE ? 1 : 0);
    }
}

// A right release ends the show without touching lastActivity or the buttons' counts.
TEST_F(ShowMouse, RightReleaseLeavesAndOtherEventsDecideNothing) {
    Build(1);
    struct eventcase_t {
        uint8_t kind;
        int32_t action;
    };
    const eventcase_t cases[] = {
        {EVENT_RIGHT_UP, SHOW_ACTION_LEAVE}, {EVENT_MOVE, SHOW_ACTION_NONE},
        {EVENT_LEFT_DOWN, SHOW_ACTION_NONE}, {EVENT_RIGHT_DOWN, SHOW_ACTION_NONE},
        {EVENT_MIDDLE_UP, SHOW_ACTION_NONE},
    };
    for (const eventcase_t& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        showstate_t state;
        state.lastActivity = 5;
        // A lit button's count waits for a left release; no other event takes it.
        nextButton->clicked = 1;
        TakeMouseEvent(state, Event(c.kind, 0, 0), NOW);
        EXPECT_EQ(state.action, c.action);
        EXPECT_EQ(state.lastActivity, 5) << "only left releases count as activity";
        EXPECT_EQ(nextButton->clicked, 1);
        nextButton->clicked = 0;
    }
}

// Several counts in one release are all taken, but the last button looked at decides. From slide
// 20, chapter 2 would give 10 and previous 19, yet next wins with 21.
TEST_F(ShowMouse, LaterButtonsWinWithinOneRelease) {
    Build(1);
    showstate_t state;
    state.current = 20;
    chapterButtons[1]->clicked = 1;
    prevButton->clicked = 1;
    // A count of 2 still moves one slide, to 21 and not 22.
    nextButton->clicked = 2;
    TakeMouseEvent(state, Event(EVENT_LEFT_UP, 0, 0), NOW);
    EXPECT_EQ(state.target, 21);
    EXPECT_EQ(chapterButtons[1]->clicked, 0);
    EXPECT_EQ(prevButton->clicked, 0);
    EXPECT_EQ(nextButton->clicked, 0);

    // No EndPass came between, so the GOTO from the first release is still pending; exit must
    // replace it as well as chapter 5's.
    chapterButtons[4]->clicked = 1;
    exitButton->clicked = 1;
    TakeMouseEvent(state, Event(EVENT_LEFT_UP, 0, 0), NOW);
    EXPECT_EQ(state.action, SHOW_ACTION_LEAVE);
}

TEST_F(ShowMouse, GagButtonOnlyOnIntelAndItsClickChangesNoSlide) {
    Build(1);
    EXPECT_EQ(gagButton, nullptr);
    // Both builds fill the same globals, so the first set of widgets is destroyed before the
    // second is made; TearDown destroys the second.
    DestroyUserInterface();

    Build(0);
    ASSERT_NE(gagButton, nullptr);
    showstate_t state;
    // The count is consumed like any other button's, but the action stays as it was.
    gagButton->clicked = 1;
    TakeMouseEvent(state, Event(EVENT_LEFT_UP, 0, 0), NOW);
    EXPECT_EQ(gagButton->clicked, 0);
    EXPECT_EQ(state.action, SHOW_ACTION_NONE);
}

}  // namespace
