// The browser host. The PC's clock is the page's, input arrives from the page's event
// handlers, and the program keeps its own loops: once a frame's worth of time has passed
// since the browser last ran, a service point puts the program's stack aside (Asyncify)
// and lets the page paint, take input and play sound until the next display frame.
#include <emscripten.h>

#include <algorithm>

#include "platform/host.h"
#include "platform/idle.h"
#include "platform/inputscript.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"
#include "platform/service.h"
#include "platform/vga.h"
#include "platform/web/audio_web.h"

namespace machine::host {
namespace {

double boot_ms = 0;
double lastYield_ms = 0;

// What the page queued since the last pump, three numbers an event (site/kw3page.js).
enum : int {
    WEB_KEY = 1,     // a DOS code, or KEY_EXTENDED | scan code
    WEB_CHAR = 2,    // a typed character, as a Unicode code point
    WEB_MOVE = 3,    // the pointer, in screen pixels
    WEB_BUTTON = 4,  // button, 1 down / 0 up
};
constexpr int kEventWords = 3;
constexpr int kEventsPerPump = 64;

// Resolves at the page's next display frame; idle != 0 also wakes on input.
EM_ASYNC_JS(void, kw3_yield, (int idle), { await Module.kw3host.yield(idle); });

// Resolves after about ms milliseconds, or at the next input.
EM_ASYNC_JS(void, kw3_rest, (double ms), { await Module.kw3host.rest(ms); });

EM_JS(int, kw3_take_input, (int* events, int max), {
    const taken = Module.kw3host.takeInput(max);
    HEAP32.set(taken, events >> 2);
    return taken.length / 3;
});

// The page's keys by their browser names (KeyboardEvent.key), each with the number it queues
// as a WEB_KEY event, from the PC's one key table (platform/keymap): Module.kw3keys.
EM_JS(void, kw3_name_key, (const char* name, int key),
      { (Module.kw3keys = Module.kw3keys || {})[UTF8ToString(name)] = key; });

void Yield(int idle) {
    kw3_yield(idle);
    lastYield_ms = emscripten_get_now();
}

}  // namespace

void Boot(int, char**) {
    boot_ms = emscripten_get_now();
    lastYield_ms = boot_ms;
    for (int i = 0; i < kNamedKeys; ++i) {
        const auto key = static_cast<pckey_t>(i);
        if (const char* name = BrowserName(key)) kw3_name_key(name, DosKey(key));
    }
}

int64_t Now_ns() {
    return static_cast<int64_t>((emscripten_get_now() - boot_ms) * 1e6);
}

void Advance() {}

void Pump() {
    if (emscripten_get_now() - lastYield_ms >= kRefreshPeriod_ns / 1e6) Yield(0);
    int events[kEventsPerPump * kEventWords];
    const int n = kw3_take_input(events, kEventsPerPump);
    for (int i = 0; i < n; ++i) {
        const int* e = events + i * kEventWords;
        switch (e[0]) {
            case WEB_KEY: InputKey(e[1]); break;
            case WEB_CHAR: {
                const int code = UnicodeToCp437(static_cast<uint32_t>(e[1]));
                if (code >= 0) InputKey(code);
                break;
            }
            case WEB_MOVE: InputMove(e[1], e[2]); break;
            case WEB_BUTTON: InputButton(e[1], e[2] != 0); break;
            default: break;
        }
    }
    webhost::FeedAudio();
}

bool Idle() {
    Yield(1);
    return true;
}

namespace {

// Each wake costs the page far more than a desktop host: a timer task, the program's stack
// put back, a look at the whole frame. A PC that has been calm for longer than any of the
// show's own pauses (the intro's last 3.6 s) waits for the visitor or for a time seconds
// away, which a longer rest reaches a little later: a rest with nothing due sooner grows by
// a sixteenth of the calm beyond that, to at most half a second, so a timed wait ends at
// most that share of its length late. Input ends any rest at once.
constexpr int64_t kLongCalm_ns = 4'000'000'000;
constexpr int64_t kLongCalmWaitMax_ns = 500'000'000;

int64_t Stretched(int64_t wait_ns) {
    if (wait_ns < kIdleWaitMax_ns) return wait_ns;
    const int64_t calm = CalmFor(Now_ns());
    if (calm <= kLongCalm_ns) return wait_ns;
    return std::min(kLongCalmWaitMax_ns, wait_ns + (calm - kLongCalm_ns) / 16);
}

}  // namespace

// The browser's timers count in whole milliseconds and come back a few tenths late, so a
// rest asks for the whole milliseconds that fit with half a millisecond to spare, and at
// least one; a rest shorter than that is spent polling as before. Later rests would pass
// what the program polls for (platform/idle.h) and slow the music's fade steps.
void IdleWait(int64_t wait_ns) {
    wait_ns = Stretched(wait_ns);
    if (wait_ns < 1'000'000) return;
    const int64_t ms = std::max<int64_t>(1, (wait_ns - 500'000) / 1'000'000);
    kw3_rest(static_cast<double>(ms));
    lastYield_ms = emscripten_get_now();
}

void Quit() {
    webhost::ShutdownAudio();
    EM_ASM({ Module.kw3host.quit(); });
}

}  // namespace machine::host
