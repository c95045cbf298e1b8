#include "platform/mousedrv.h"

#include <algorithm>
#include <cstdint>

#include "platform/dpmi.h"
#include "platform/framewatch.h"
#include "platform/pcconfig.h"
#include "platform/service.h"

namespace machine {
namespace {

struct mouserecord_t {
    uint16_t conditions;
    uint16_t buttons;
    int16_t x, y;
};

// Changes waiting for the next service point. A driver on the PC would have called the
// handler from the interrupt at once; more changes than this within one service interval
// are not a thing a hand can do.
constexpr int kPending = 256;

// A serial mouse at 1200 baud sends three-byte packets, 40 a second: the handler hears of
// movement at most that often, however fast the host's pointer reports. A fast hand then
// cannot flood the program's event queue while it is not reading it (a half-second slide
// fade holds about 20 movements), and a button change is always reported at once.
constexpr int64_t kReportInterval_ns = 25'000'000;

struct mousedriver_t {
    int minX = 0, maxX = 639, minY = 0, maxY = 479;
    int x = 320, y = 240;
    uint16_t buttons = 0;
    uint16_t eventMask = 0;
    uint16_t handlerSegment = 0, handlerOffset = 0;
    mouserecord_t pending[kPending] = {};
    int pendingCount = 0;
    int64_t lastReport_ns = INT64_MIN / 2;
};
mousedriver_t driver;
bool hooked = false;

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

void Queue(uint16_t conditions) {
    const mouserecord_t record{conditions, driver.buttons, static_cast<int16_t>(driver.x),
                               static_cast<int16_t>(driver.y)};
    // Movements since the last button change become one call.
    if (conditions == MOUSE_MOVED && driver.pendingCount > 0 &&
        driver.pending[driver.pendingCount - 1].conditions == MOUSE_MOVED) {
        driver.pending[driver.pendingCount - 1] = record;
        return;
    }
    if (driver.pendingCount == kPending) return;
    driver.pending[driver.pendingCount++] = record;
}

void Deliver(int64_t now_ns) {
    if (driver.pendingCount == 0) return;
    // Only movement waiting: it is reported at the mouse's own rate.
    if (driver.pendingCount == 1 && driver.pending[0].conditions == MOUSE_MOVED &&
        now_ns - driver.lastReport_ns < kReportInterval_ns) {
        return;
    }
    driver.lastReport_ns = now_ns;
    // The handler may take the driver's state with its own calls; work on a copy.
    mouserecord_t records[kPending];
    const int count = driver.pendingCount;
    std::copy(driver.pending, driver.pending + count, records);
    driver.pendingCount = 0;
    for (int i = 0; i < count; ++i) {
        const realmodecallback_t handler =
            RealModeCallbackAt(driver.handlerSegment, driver.handlerOffset);
        if (!handler || !(records[i].conditions & driver.eventMask)) continue;
        realregs_t regs;
        regs.eax = records[i].conditions;
        regs.ebx = records[i].buttons;
        regs.ecx = static_cast<uint16_t>(records[i].x);
        regs.edx = static_cast<uint16_t>(records[i].y);
        handler(regs);
        NoteProgramRan();  // the handler draws the cursor
    }
}

void Hook() {
    if (hooked) return;
    hooked = true;
    // Before the refresh, so a frame shows the cursor where the pointer is.
    AddServiceHook(10, Deliver);
}

void Reset(realregs_t& regs) {
    driver.minX = 0;
    driver.maxX = 639;
    driver.minY = 0;
    driver.maxY = 479;
    driver.x = 320;
    driver.y = 240;
    driver.eventMask = 0;
    driver.handlerSegment = driver.handlerOffset = 0;
    driver.pendingCount = 0;
    regs.eax = 0xFFFF;
    regs.ebx = 3;
    Hook();
}

void SetRange(int& lo, int& hi, int a, int b) {
    lo = std::min(a, b);
    hi = std::max(a, b);
}

}  // namespace

void Int33(realregs_t& regs) {
    // Without a driver the vector points at an IRET: nothing answers, AX stays as it was.
    if (!PcConfig().mousePresent) return;
    const auto cx = static_cast<int16_t>(regs.ecx);
    const auto dx = static_cast<int16_t>(regs.edx);
    switch (AX(regs)) {
        case 0x0000: Reset(regs); break;
        case 0x0004:  // set pointer position
            driver.x = Clamp(cx, driver.minX, driver.maxX);
            driver.y = Clamp(dx, driver.minY, driver.maxY);
            break;
        case 0x0007:  // horizontal range
            SetRange(driver.minX, driver.maxX, cx, dx);
            driver.x = Clamp(driver.x, driver.minX, driver.maxX);
            break;
        case 0x0008:  // vertical range
            SetRange(driver.minY, driver.maxY, cx, dx);
            driver.y = Clamp(driver.y, driver.minY, driver.maxY);
            break;
        case 0x000C:  // install the event handler
            driver.eventMask = static_cast<uint16_t>(regs.ecx);
            driver.handlerSegment = regs.es;
            driver.handlerOffset = static_cast<uint16_t>(regs.edx);
            break;
        default: break;
    }
}

void MouseHostMove(int x, int y) {
    if (!PcConfig().mousePresent) return;
    const int nx = Clamp(x, driver.minX, driver.maxX);
    const int ny = Clamp(y, driver.minY, driver.maxY);
    if (nx == driver.x && ny == driver.y) return;
    driver.x = nx;
    driver.y = ny;
    Queue(MOUSE_MOVED);
}

void MouseHostButton(int button, bool down) {
    if (!PcConfig().mousePresent || button < 0 || button > 2) return;
    const auto bit = static_cast<uint16_t>(1u << button);
    if (((driver.buttons & bit) != 0) == down) return;
    driver.buttons = static_cast<uint16_t>(down ? driver.buttons | bit : driver.buttons & ~bit);
    static const uint16_t kDown[] = {MOUSE_LEFT_DOWN, MOUSE_RIGHT_DOWN, MOUSE_MIDDLE_DOWN};
    static const uint16_t kUp[] = {MOUSE_LEFT_UP, MOUSE_RIGHT_UP, MOUSE_MIDDLE_UP};
    Queue(down ? kDown[button] : kUp[button]);
}

void ResetMouseDriver() {
    driver = mousedriver_t{};
}

}  // namespace machine
