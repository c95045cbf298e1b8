#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/inputscript.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"
#include "platform/pc.h"
#include "platform/sdl/failurebox_sdl.h"
#include "platform/sdl/video_sdl.h"
#include "platform/service.h"

namespace machine::host {
namespace {

using clock_t_ = std::chrono::steady_clock;
clock_t_::time_point bootTime;
bool sdlReady = false;

// Without SDL nothing turns SIGINT and SIGTERM into a quit request, so they are caught here
// and read at the next pump, to end the run the way a closed window does.
std::atomic<bool> breakSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnBreakSignal(int) {
    breakSignalled.store(true, std::memory_order_relaxed);
}

void CatchBreakSignals() {
    struct sigaction action = {};
    action.sa_handler = OnBreakSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The window's keys that have a name on the PC; the rest arrive as text or not at all.
struct sdlkey_t {
    SDL_Keycode sdl;
    pckey_t key;
};
constexpr sdlkey_t kSdlKeys[] = {
    {SDLK_ESCAPE, pckey_t::esc},     {SDLK_RETURN, pckey_t::enter},
    {SDLK_KP_ENTER, pckey_t::enter}, {SDLK_BACKSPACE, pckey_t::backspace},
    {SDLK_TAB, pckey_t::tab},        {SDLK_LEFT, pckey_t::left},
    {SDLK_RIGHT, pckey_t::right},    {SDLK_UP, pckey_t::up},
    {SDLK_DOWN, pckey_t::down},      {SDLK_HOME, pckey_t::home},
    {SDLK_END, pckey_t::end},        {SDLK_PAGEUP, pckey_t::pgup},
    {SDLK_PAGEDOWN, pckey_t::pgdn},  {SDLK_INSERT, pckey_t::ins},
    {SDLK_DELETE, pckey_t::del},
};

// The DOS key of a key pressed in the window, or -1.
int DosKeyOf(SDL_Keycode sym) {
    for (const auto& k : kSdlKeys) {
        if (k.sdl == sym) return DosKey(k.key);
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return DosKey(FunctionKey(1 + (sym - SDLK_F1)));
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
            const int key = DosKeyOf(sym);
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

// Asking SDL for events makes it read the window system's connection, which costs more than
// everything else a still show does. It is asked when something arrived on the connection,
// when SDL holds events already, within a display refresh after the window was drawn (which
// may have read events off the connection into a queue no poll() sees), and otherwise a few
// times a second, for the signals SDL turns into a quit: input is taken in within a frame.
constexpr int64_t kPumpSoon_ns = 16'666'667;
constexpr int64_t kPumpAtLeast_ns = 100'000'000;
int64_t lastPump_ns = -kPumpAtLeast_ns;
bool pumpSoon = true;

// How long from now_ns until SDL must be asked again.
int64_t UntilPump(int64_t now_ns) {
    if (sdlhost::TakeDisplayTouched() || sdlhost::DisplayFd() < 0) pumpSoon = true;
    return lastPump_ns + (pumpSoon ? kPumpSoon_ns : kPumpAtLeast_ns) - now_ns;
}

// Whether the window system's connection has something to read after up to wait_ns.
bool DisplayReadable(int fd, int64_t wait_ns) {
    pollfd p{fd, POLLIN, 0};
    const timespec t{static_cast<time_t>(wait_ns / 1'000'000'000),
                     static_cast<long>(wait_ns % 1'000'000'000)};
    return ppoll(&p, 1, &t, nullptr) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

// Looks only at SDL's own queue; the window system is not asked.
bool SdlHoldsEvents() {
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

// Takes in every event waiting in SDL.
void PumpNow(int64_t now_ns) {
    lastPump_ns = now_ns;
    pumpSoon = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Dispatch(event);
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
        // A half-started SDL may have left its own signal handlers behind, which only
        // queue a quit event that nobody would read.
        SDL_Quit();
        CatchBreakSignals();
    }
    SetExitHook(sdlhost::ShowFailureOnExit);
}

int64_t Now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_t_::now() - bootTime).count();
}

void Advance() {}

void Pump() {
    if (breakSignalled.exchange(false, std::memory_order_relaxed)) InputClose();
    // The window's start may have brought up SDL's events after all, and its handlers.
    if (!sdlReady && !SDL_WasInit(SDL_INIT_EVENTS)) return;
    const int64_t now = Now_ns();
    const int fd = sdlhost::DisplayFd();
    if (UntilPump(now) <= 0 || SdlHoldsEvents() || (fd >= 0 && DisplayReadable(fd, 0))) {
        PumpNow(now);
    }
}

bool Idle() {
    IdleWait(5'000'000);
    return true;
}

void IdleWait(int64_t wait_ns) {
    if (!sdlReady) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
        return;
    }
    const int64_t start = Now_ns();
    if (SdlHoldsEvents()) {
        PumpNow(start);
        return;
    }
    // On the window system's connection: the rest ends when something arrives there.
    // Without one (no window yet, or a driver that offers none) a plain sleep. Either is cut
    // where SDL must be asked again, for what reached it some other way.
    const int64_t rest = std::clamp<int64_t>(UntilPump(start), 0, wait_ns);
    bool arrived = false;
    if (const int fd = sdlhost::DisplayFd(); fd >= 0) {
        arrived = DisplayReadable(fd, rest);
    } else {
        std::this_thread::sleep_for(std::chrono::nanoseconds(rest));
    }
    if (arrived || UntilPump(Now_ns()) <= 0) PumpNow(Now_ns());
}

void Quit() {
    sdlhost::ShutdownVideo();
    if (sdlReady) SDL_Quit();
    sdlReady = false;
}

}  // namespace machine::host
