// The show's navigation decisions: keys, the automatic step and the end of a pass.
#include <gtest/gtest.h>

#include "report/showloop.h"

namespace {

// The tests hand TakeKey and AutomaticStep made-up clock readings, so no real time passes. Each
// call leaves a pending action, and for a slide change a target, in the showstate_t. EndPass then
// turns that into a slide number, or -1 when nothing is to be shown. Clock readings are 32-bit
// counts of 1/65536 s, the unit set here.
constexpr int32_t SECOND = 65536;

struct keycase_t {
    const char* name;
    int32_t current;
    int32_t code;
    int32_t scan;
    int32_t action;
    int32_t target;  // checked only with SHOW_ACTION_GOTO
    int32_t skipOutro;
};

// Code 0 marks an extended key, and only then does the scan code choose the direction: code 0 with
// scan 75 means left, while code 75 with scan 0 does nothing. At either end the action is still a
// GOTO, but its target is the current slide.
TEST(ShowKeys, EachKeyDecidesItsAction) {
    const keycase_t cases[] = {
        {"left from the opening slide", 9, 0, 75, SHOW_ACTION_GOTO, 8, 0},
        {"right from the opening slide", 9, 0, 77, SHOW_ACTION_GOTO, 10, 0},
        {"left on the first slide stays", 0, 0, 75, SHOW_ACTION_GOTO, 0, 0},
        {"right on the last slide stays", 64, 0, 77, SHOW_ACTION_GOTO, 64, 0},
        {"another extended key", 9, 0, 72, SHOW_ACTION_NONE, 0, 0},
        {"Esc leaves with the outro", 9, 27, 0, SHOW_ACTION_LEAVE, 0, 0},
        {"degree sign leaves without it", 9, 248, 0, SHOW_ACTION_LEAVE, 0, 1},
        {"a letter", 9, 'a', 0, SHOW_ACTION_NONE, 0, 0},
        {"the scan code of left alone", 9, 75, 0, SHOW_ACTION_NONE, 0, 0},
    };
    for (const keycase_t& c : cases) {
        SCOPED_TRACE(c.name);
        showstate_t state;
        state.current = c.current;
        // An old value that differs from the reading passed below, so the last check proves that
        // even an ignored key restarts the idle time.
        state.lastActivity = 5;
        TakeKey(state, c.code, c.scan, 1234 * SECOND);
        EXPECT_EQ(state.action, c.action);
        if (c.action == SHOW_ACTION_GOTO) {
            EXPECT_EQ(state.target, c.target);
        }
        EXPECT_EQ(state.skipOutro, c.skipOutro);
        EXPECT_EQ(state.lastActivity, 1234 * SECOND) << "every key counts as input";
    }
}

struct autocase_t {
    const char* name;
    int32_t posing;
    int32_t idle;  // time since the last input, in 1/65536 s
    bool steps;
};

// Idle time is cut to whole seconds and must exceed posing. With posing 5, 6 * 65536 - 1 units
// count as 5 seconds and do not step, while one unit more makes 6 and does.
TEST(ShowAutomaticStep, FiresAfterMoreThanPosingWholeSeconds) {
    const autocase_t cases[] = {
        {"posing 5, just under six seconds", 5, 6 * SECOND - 1, false},
        {"posing 5, six seconds", 5, 6 * SECOND, true},
        {"posing 5, five and a half seconds", 5, 5 * SECOND + SECOND / 2, false},
        {"posing 0, just under a second", 0, SECOND - 1, false},
        {"posing 0, one second", 0, SECOND, true},
        {"negative posing, no time at all", -1, 0, true},
        {"default posing, an hour", 3600, 3600 * SECOND, false},
    };
    for (const autocase_t& c : cases) {
        SCOPED_TRACE(c.name);
        showstate_t state;
        state.current = 20;
        state.lastActivity = 100 * SECOND;
        const int32_t now = state.lastActivity + c.idle;
        AutomaticStep(state, now, c.posing);
        if (c.steps) {
            EXPECT_EQ(state.action, SHOW_ACTION_GOTO);
            EXPECT_EQ(state.target, 21);
            // Stepping restarts the idle time, so the next slide gets its full stay.
            EXPECT_EQ(state.lastActivity, now);
        } else {
            EXPECT_EQ(state.action, SHOW_ACTION_NONE);
            EXPECT_EQ(state.lastActivity, 100 * SECOND);
        }
    }
}

TEST(ShowAutomaticStep, WrapsFromTheLastSlideToTheFirst) {
    showstate_t state;
    state.current = 64;
    // Set by hand because an untouched state would only start its clock on this call.
    state.lastActivity = SECOND;
    AutomaticStep(state, 10 * SECOND, 5);
    EXPECT_EQ(state.action, SHOW_ACTION_GOTO);
    EXPECT_EQ(state.target, 0);
    EXPECT_EQ(EndPass(state), 0);
}

TEST(ShowAutomaticStep, FirstPassStartsTheClockInsteadOfStepping) {
    showstate_t state;
    AutomaticStep(state, 50 * SECOND, 5);
    EXPECT_EQ(state.lastActivity, 50 * SECOND);
    EXPECT_EQ(state.action, SHOW_ACTION_NONE);
}

TEST(ShowAutomaticStep, CountsAcrossTheClockWrap) {
    showstate_t state;
    // Adding seven seconds passes INT32_MAX and gives -2147090433. The sum is made unsigned
    // because signed overflow is undefined; the step must still see 7 seconds idle.
    state.lastActivity = INT32_MAX - SECOND;
    // Seven seconds later the 32-bit clock has wrapped to a negative reading.
    const auto now = static_cast<int32_t>(static_cast<uint32_t>(state.lastActivity) + 7u * SECOND);
    AutomaticStep(state, now, 5);
    EXPECT_EQ(state.action, SHOW_ACTION_GOTO);
}

// The automatic step asks for slide 31, then Esc in the same pass overwrites that request, so the
// pass ends the show with slide 30 still current.
TEST(ShowPass, LaterInputReplacesTheAutomaticStep) {
    showstate_t state;
    state.current = 30;
    state.lastActivity = SECOND;
    AutomaticStep(state, 100 * SECOND, 5);
    TakeKey(state, 27, 0, 100 * SECOND);
    EXPECT_EQ(EndPass(state), -1);
    EXPECT_EQ(state.done, 1);
    EXPECT_EQ(state.current, 30);
}

TEST(ShowPass, EndPassChangesOnlyToAnotherSlide) {
    showstate_t state;
    state.current = 0;
    TakeKey(state, 0, 75, SECOND);
    EXPECT_EQ(EndPass(state), -1) << "left on slide 0 shows nothing";
    EXPECT_EQ(state.action, SHOW_ACTION_NONE);

    // The same state goes on into a second pass, which works because EndPass cleared the action of
    // the first.
    TakeKey(state, 0, 77, SECOND);
    EXPECT_EQ(EndPass(state), 1);
    EXPECT_EQ(state.current, 1);
    EXPECT_EQ(state.action, SHOW_ACTION_NONE);
    EXPECT_EQ(state.done, 0);
}

}  // namespace
