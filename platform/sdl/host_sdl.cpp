#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/inputscript.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/sdl/failurebox_sdl.h"
#include "platform/sdl/video_sdl.h"
#include "platform/service.h"

namespace machine::host {
namespace {

using clock_t_ = std::chrono::steady_clock;
clock_t_::time_point bootTime;
bool sdlReady = false;

// Keys that DOS delivers as 0 and a scan code, or as a control code.
int DosKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE: return 27;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 13;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_LEFT: return KEY_EXTENDED | 75;
        case SDLK_RIGHT: return KEY_EXTENDED | 77;
        case SDLK_UP: return KEY_EXTENDED | 72;
        case SDLK_DOWN: return KEY_EXTENDED | 80;
        case SDLK_HOME: return KEY_EXTENDED | 71;
        case SDLK_END: return KEY_EXTENDED | 79;
        case SDLK_PAGEUP: return KEY_EXTENDED | 73;
        case SDLK_PAGEDOWN: return KEY_EXTENDED | 81;
        case SDLK_INSERT: return KEY_EXTENDED | 82;
        case SDLK_DELETE: return KEY_EXTENDED | 83;
        default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) return KEY_EXTENDED | (59 + (key - SDLK_F1));
    return -1;
}

// Printable characters arrive as text, in UTF-8.
void TypeText(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3F >> more;
        for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = c << 6 | (*p++ & 0x3F);
        if (more) continue;  // a broken sequence types nothing
        const int code = UnicodeToCp437(c);
        if (code >= 0) InputKey(code);
    }
}

int Button(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// One host event into the PC.
void Dispatch(const SDL_Event& event) {
    if (sdlhost::HandleWindowEvent(event)) return;
    switch (event.type) {
        case SDL_QUIT: InputClose(); break;
        case SDL_KEYDOWN: {
            // Ctrl-C (and Ctrl-Break) in the window is the DOS break, as at the console.
            const SDL_Keycode sym = event.key.keysym.sym;
            if ((event.key.keysym.mod & KMOD_CTRL) && (sym == SDLK_c || sym == SDLK_PAUSE)) {
                if (!event.key.repeat) InputClose();
                break;
            }
            const int key = DosKey(sym);
            if (key >= 0) InputKey(key);
            break;
        }
        case SDL_TEXTINPUT: TypeText(event.text.text); break;
        case SDL_MOUSEMOTION: InputMove(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            InputButton(Button(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
            break;
        default: break;
    }
}

// Waits up to ms milliseconds for an event and takes it in; SDL sleeps meanwhile.
void WaitForEvent(int ms) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms)) Dispatch(event);
}

}  // namespace

void Boot(int, char**) {
    bootTime = clock_t_::now();
    // Mesa's software rasterizer starts a thread per core to draw one 640x480 picture a
    // frame; the hand-offs between them cost more than the drawing (the scrolling credits
    // took a third of a core under Xvfb, half of it in those threads). Two are plenty. A
    // value the user set stays, and a hardware driver never reads it.
    setenv("LP_NUM_THREADS", "2", 0);
    // SDL turns Ctrl-C at the terminal, SIGTERM and the window's close button into
    // SDL_QUIT; all of them raise the break, as Ctrl-C in the window does.
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0) {
        sdlReady = true;
    } else {
        std::fprintf(stderr, "kw3report: SDL could not start: %s\n", SDL_GetError());
    }
    SetExitHook(sdlhost::ShowFailureOnExit);
    BootPc(0);
}

int64_t Now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_t_::now() - bootTime).count();
}

void Advance() {}

void Pump() {
    PlayInputScript(Now_ns());
    if (!sdlReady) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Dispatch(event);
}

bool Idle() {
    if (sdlReady) {
        WaitForEvent(5);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void IdleWait(int64_t wait_ns) {
    // SDL waits in whole milliseconds; a shorter rest (up to a retrace edge) is a sleep.
    if (sdlReady && wait_ns >= 1'000'000) {
        WaitForEvent(static_cast<int>(wait_ns / 1'000'000));
    } else {
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    }
}

void Quit() {
    StopRecording();
    sdlhost::ShutdownVideo();
    if (sdlReady) SDL_Quit();
    sdlReady = false;
}

}  // namespace machine::host
