// What a bare SDL program costs, for scripts/idle-cpu.sh to set beside kw3report in the
// same run: a 640x480 window with the same renderer and streaming texture as the show and
// an open audio device of the show's format, either resting in SDL_WaitEvent (the floor
// for a still screen) or presenting a changed frame at a fixed rate (the floor for the
// scrolling credits). It runs until the window is closed or it gets SIGTERM or SIGINT.
//
//   kw3_sdl_anchor idle
//   kw3_sdl_anchor frames FPS
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

int Usage(FILE* to, int status) {
    std::fputs("usage: kw3_sdl_anchor idle | frames FPS\n", to);
    return status;
}

void Silence(void*, Uint8* stream, int len) {
    std::memset(stream, 0, static_cast<size_t>(len));
}

// Takes in every waiting event; false once the program should end.
bool Drain() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        return Usage(stdout, 0);
    }
    if (argc >= 2 && !std::strcmp(argv[1], "--version")) {
        std::puts("kw3_sdl_anchor 1.0");
        return 0;
    }
    const bool idle = argc == 2 && !std::strcmp(argv[1], "idle");
    const int fps = argc == 3 && !std::strcmp(argv[1], "frames") ? std::atoi(argv[2]) : 0;
    if (!idle && (fps < 1 || fps > 1000)) return Usage(stderr, 2);

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "kw3_sdl_anchor: SDL could not start: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Silence;
    const SDL_AudioDeviceID audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio) SDL_PauseAudioDevice(audio, 0);

    SDL_Window* window = SDL_CreateWindow("anchor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kWidth, kHeight, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                   SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                               : nullptr;
    if (!texture) {
        std::fprintf(stderr, "kw3_sdl_anchor: no window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    std::vector<Uint32> frame(static_cast<size_t>(kWidth) * kHeight);
    const auto present = [&](unsigned shift) {
        // A scroll of a striped picture: every row changes at every frame.
        for (int y = 0; y < kHeight; ++y) {
            const Uint32 v = ((static_cast<unsigned>(y) + shift) & 63u) * 0x040404u;
            for (int x = 0; x < kWidth; ++x) frame[static_cast<size_t>(y) * kWidth + x] = v ^ x;
        }
        SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    };
    present(0);

    if (idle) {
        SDL_Event event;
        while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                SDL_RenderCopy(renderer, texture, nullptr, nullptr);
                SDL_RenderPresent(renderer);
            }
        }
    } else {
        const Uint64 hz = SDL_GetPerformanceFrequency();
        const Uint64 start = SDL_GetPerformanceCounter();
        for (unsigned n = 1; Drain(); ++n) {
            present(n);
            const Uint64 due = start + hz * n / static_cast<Uint64>(fps);
            const Uint64 now = SDL_GetPerformanceCounter();
            if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000 / hz));
        }
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    if (audio) SDL_CloseAudioDevice(audio);
    SDL_Quit();
    return 0;
}
