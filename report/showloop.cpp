/*
 * Decides where the show goes without touching the screen, working on the showstate_t that the
 * caller passes in. AutomaticStep and TakeKey record a wish as action and target, and a later wish
 * in the same pass overwrites an earlier one. EndPass, called once after them, carries it out on
 * current or done and clears it. Times are 32-bit clock values with the whole seconds in the upper
 * 16 bits.
 */
#include "report/showloop.h"

// Stops at slide 0 instead of wrapping to the end.
int32_t SlideBefore(int32_t current) {
    return current > 0 ? current - 1 : 0;
}

// Stays on the last slide; the wrap to the start belongs to AutomaticStep.
int32_t SlideAfter(int32_t current) {
    const int32_t last = ShowLastSlide();
    return current < last ? current + 1 : last;
}

void AutomaticStep(showstate_t& state, int32_t now, int32_t posing) {
    // 0 marks a clock not yet started. Without this line the first pass would measure from 0 and
    // could step on at once.
    if (state.lastActivity == 0) state.lastActivity = now;
    // The clock wraps as a 32-bit value; the difference is taken the same way.
    const auto idle = static_cast<int32_t>(static_cast<uint32_t>(now) -
                                           static_cast<uint32_t>(state.lastActivity));
    // The shift drops the fraction and the comparison is strict: with posing at 10, an idle time
    // of 10.9 seconds gives 10 and waits, and the step comes at 11.
    if ((idle >> 16) > posing) {
        // Restarts the wait, so that the next slide gets its full time as well.
        state.lastActivity = now;
        state.action = SHOW_ACTION_GOTO;
        // SlideAfter would hold at the end, so the wrap is written out: with 65 slides, 64 is
        // followed by 0.
        state.target = state.current + 1 > ShowLastSlide() ? 0 : state.current + 1;
    }
}

void TakeKey(showstate_t& state, int32_t code, int32_t scan, int32_t now) {
    // Set before the key is looked at, so a key without a function also puts off the automatic
    // step.
    state.lastActivity = now;
    switch (code) {
        // Other scan codes fall through both tests and leave the action as it was.
        case SHOW_KEY_EXTENDED:
            if (scan == SHOW_SCAN_LEFT) {
                state.action = SHOW_ACTION_GOTO;
                state.target = SlideBefore(state.current);
            } else if (scan == SHOW_SCAN_RIGHT) {
                state.action = SHOW_ACTION_GOTO;
                state.target = SlideAfter(state.current);
            }
            break;
        case SHOW_KEY_ESC: state.action = SHOW_ACTION_LEAVE; break;
        case SHOW_KEY_DEGREE:
            state.action = SHOW_ACTION_LEAVE;
            // Leaves the loop just as Esc does; this flag is what makes RunShow pass over the
            // outro.
            state.skipOutro = 1;
            break;
        default: break;
    }
}

int32_t EndPass(showstate_t& state) {
    // -1 stands for no change because 0 is a valid slide number.
    int32_t change = -1;
    // A request for the slide already shown is dropped, so pressing left on slide 0 does not load
    // and fade the same photograph again.
    if (state.action == SHOW_ACTION_GOTO && state.target != state.current) {
        state.current = state.target;
        change = state.current;
    }
    if (state.action == SHOW_ACTION_LEAVE) state.done = 1;
    // Cleared here so that the next pass begins without a request.
    state.action = SHOW_ACTION_NONE;
    return change;
}
