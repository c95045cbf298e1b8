// The show's decisions, apart from the screen: which slide comes next, when the show steps
// on by itself and when it ends. RunShow feeds it the clock, the keys and the buttons.
#pragma once

#include <cstdint>

#include "report/slides.h"

enum : int32_t {
    SHOW_ACTION_NONE = 0,
    SHOW_ACTION_GOTO = 1,   // go to target
    SHOW_ACTION_LEAVE = 2,  // end the show
};

// The show opens on the last slide of the first chapter (the arrival's, slide 9), not on
// the first slide.
inline int32_t ShowFirstSlide() {
    return chapterTable[1] - 1;
}
inline int32_t ShowLastSlide() {
    return slideCount - 1;
}

// DOS console codes the show answers to. An extended key arrives as 0 and its scan code.
enum : int32_t {
    SHOW_KEY_EXTENDED = 0,
    SHOW_KEY_ESC = 27,
    SHOW_KEY_DEGREE = 248,  // code page 437's degree sign: leave without the outro
    SHOW_SCAN_LEFT = 75,
    SHOW_SCAN_RIGHT = 77,
};

struct showstate_t {
    int32_t current = ShowFirstSlide();  // the slide on screen
    int32_t target = 0;                  // meaningful only with SHOW_ACTION_GOTO
    int32_t action = SHOW_ACTION_NONE;
    int32_t skipOutro = 0;
    int32_t lastActivity = 0;  // GetTime() of the last input or automatic step; 0: not yet
    int32_t done = 0;
};

// One slide back or forward, held at the ends of the show.
int32_t SlideBefore(int32_t current);
int32_t SlideAfter(int32_t current);

// Starts the inactivity clock on the first pass, then steps on (wrapping from the last
// slide to the first) once more than posing whole seconds have passed without input.
void AutomaticStep(showstate_t& state, int32_t now, int32_t posing);

// One key: code and, after an extended code, its scan code. Every key counts as input.
void TakeKey(showstate_t& state, int32_t code, int32_t scan, int32_t now);

// The end of a pass. Returns the slide to change to, or -1 when the screen stays; sets done
// on a leave request and clears the action either way.
int32_t EndPass(showstate_t& state);
