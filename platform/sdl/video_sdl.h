// The SDL host's window, shared by its event loop and its screen.
#pragma once

#include <SDL.h>

namespace machine::sdlhost {

// Window events (repaint, resize) and the fullscreen toggle; true when the event was the
// window's own and is not input for the PC.
bool HandleWindowEvent(const SDL_Event& event);

// The file descriptor on which the window system's events arrive (the X connection), or
// -1 when there is no window or its driver offers none: a rest may then sleep in poll() on
// it instead of pumping SDL to find out.
int DisplayFd();

// Whether the window was drawn since the last call: events may then wait where no poll()
// on the connection sees them, until SDL is asked.
bool TakeDisplayTouched();

// Closes the window and the video subsystem at exit.
void ShutdownVideo();

// After a failed SDL call: when SDL's error is the system refusing memory or a thread, the
// run cannot go on (machine::OutOfMemory, from module); anything else is a missing device,
// and the caller goes on as without it.
void EndIfOutOfMemory(const char* module);

}  // namespace machine::sdlhost
