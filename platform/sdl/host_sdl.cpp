#include <SDL.h>

#include <chrono>
#include <cstdio>

#include "platform/host.h"
#include "platform/service.h"

namespace machine::host {
namespace {

using clock_t_ = std::chrono::steady_clock;
clock_t_::time_point bootTime;
bool sdlReady = false;

}  // namespace

void Boot(int, char**) {
    bootTime = clock_t_::now();
    // SDL turns Ctrl-C and the window's close button into SDL_QUIT; both raise the break.
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0) {
        sdlReady = true;
    } else {
        std::fprintf(stderr, "kw3report: SDL could not start: %s\n", SDL_GetError());
    }
}

int64_t Now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_t_::now() - bootTime)
        .count();
}

void Advance() {}

void Pump() {
    if (!sdlReady) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) RaiseBreak();
    }
}

bool Idle() {
    if (sdlReady) SDL_WaitEventTimeout(nullptr, 5);
    return true;
}

void Quit() {
    if (sdlReady) SDL_Quit();
    sdlReady = false;
}

}  // namespace machine::host
