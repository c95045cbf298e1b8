#include "platform/sdl/failurebox_sdl.h"

#include <SDL.h>
#include <unistd.h>

#include <string>

#include "platform/dosfiles.h"
#include "platform/environment.h"

namespace machine::sdlhost {
namespace {

bool HeadlessDriver(const char* driver) {
    for (const char* h : {"dummy", "offscreen", "evdev"}) {
        if (driver && SDL_strcasecmp(driver, h) == 0) return true;
    }
    return false;
}

// A box needs a screen someone looks at: not SDL's headless drivers (a test or a render),
// and not a machine without a display.
bool SomeoneCanSeeABox() {
    if (const char* driver = SDL_GetCurrentVideoDriver()) return !HeadlessDriver(driver);
    const environment_t& e = Environment();
    if (HeadlessDriver(e.videoDriver.get())) return false;
    return e.display.get() || e.waylandDisplay.get();
}

}  // namespace

void ShowFailureOnExit(int status) {
    // The exit status is the log's highest level: 2 and above hold a failure.
    if (status < 2 || ::isatty(STDOUT_FILENO) || !SomeoneCanSeeABox()) return;
    const std::string text =
        std::string(ConsoleText()) + "\n(exit status " + std::to_string(status) + ")";
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "KW3 Report", text.c_str(), nullptr);
}

}  // namespace machine::sdlhost
