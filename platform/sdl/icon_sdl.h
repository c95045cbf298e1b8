// The window's icon: the program's painted icon, where the build or the installation has it.
#pragma once

struct SDL_Window;

namespace machine::sdlhost {

void SetWindowIcon(SDL_Window* window);

}  // namespace machine::sdlhost
