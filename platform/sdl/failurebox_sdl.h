// A run started from a desktop menu has no terminal: the log printed at its end goes
// nowhere a user sees. When the run failed, the SDL host shows the console in a message
// box before the process ends.
#pragma once

namespace machine::sdlhost {

// Installed as the PC's exit hook at boot.
void ShowFailureOnExit(int status);

}  // namespace machine::sdlhost
