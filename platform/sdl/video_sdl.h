// The SDL host's window, shared by its event loop and its screen.
#pragma once

#include <SDL.h>

namespace machine::sdlhost {

// Window events (repaint, resize) and the fullscreen toggle; true when the event was the
// window's own and is not input for the PC.
bool HandleWindowEvent(const SDL_Event& event);

// Closes the window and the video subsystem at exit.
void ShutdownVideo();

}  // namespace machine::sdlhost
