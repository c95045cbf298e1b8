/*
 * Turns the mouse driver's reports into queued events and keeps a software cursor on the visible
 * screen. The driver enters through MouseEntry; MouseCallback compares the report with the
 * previous one, queues the differences and then moves the cursor unless it is hidden. A move puts
 * back the saved background, saves the new one and paints the shape, using row converters chosen
 * by screen depth. The constructor resets the shared state, so the event queue is attached
 * afterwards with SetEventManager, and the cursor stays hidden until Show.
 */
#include "input/mouse.h"

#include <cstddef>
#include <cstring>

#include "base/errorlog.h"
#include "gfx/image.h"
#include "gfx/vesa.h"
#include "input/eventmanager.h"
#include "platform/machine.h"

mouse_c* mouse = nullptr;
uint8_t* cursorBuffer = nullptr;
image_c* cursorImage = nullptr;

namespace {

// Shared by the handler and the main thread. The handler runs only at service points, and
// the cursor operations below reach one only in their retrace wait, before they read any of
// this; so each side always finds the other's changes complete.
struct cursorstate_t {
    bool present = false;
    bool hidden = true;
    // While set, the next move or Hide must first put the saved background back at drawnX, drawnY.
    bool drawn = false;
    int drawnX = 0, drawnY = 0;
    // The last reported position, kept up to date even while the cursor is hidden, so that Show
    // knows where to draw.
    int lastX = 0, lastY = 0;
    int previousX = 0, previousY = 0, previousButtons = 0;
    eventmanager_c* events = nullptr;
    mouse_c* shape = nullptr;
    uint16_t callbackSegment = 0, callbackOffset = 0;
};
cursorstate_t cursor;

// A nominal size for the code regions the handler runs: the lock is about pages.
constexpr uint32_t kCodeRegion = 4096;

void CallDriver(machine::realregs_t& regs) {
    machine::DpmiSimulateRealModeInterrupt(0x33, &regs);
}

// The driver calls this through the real-mode callback with its registers.
void MouseEntry(machine::realregs_t& regs) {
    // The 16-bit casts drop the upper register halves; column and row are sign-extended, so 0xFFFF
    // arrives as -1.
    MouseCallback(static_cast<uint16_t>(regs.eax), static_cast<uint16_t>(regs.ebx),
                  static_cast<int16_t>(regs.ecx), static_cast<int16_t>(regs.edx));
}

// Lets a retrace already under way end, then waits for the next to begin, so that drawing starts
// at the beginning of a retrace and not somewhere inside one.
void WaitRetrace() {
    while (machine::InPortB(machine::VGA_INPUT_STATUS_1) & machine::VGA_VRETRACE) {
    }
    while (!(machine::InPortB(machine::VGA_INPUT_STATUS_1) & machine::VGA_VRETRACE)) {
    }
}

uint32_t* SaveUnder() {
    return reinterpret_cast<uint32_t*>(cursorBuffer);
}

bool CanDraw() {
    return cursor.shape && cursor.shape->pixels && cursorBuffer;
}

void Restore() {
    const mouse_c* s = cursor.shape;
    if (!CanDraw()) return;
    PutRect(SaveUnder(), cursor.drawnX - s->hotX, cursor.drawnY - s->hotY, s->width, s->height);
}

void SaveAndDraw(int x, int y) {
    const mouse_c* s = cursor.shape;
    if (!CanDraw()) return;
    // Saving and restoring clip the same way, so the parts of the buffer that lie off the screen
    // are neither filled nor used.
    GetRect(SaveUnder(), x - s->hotX, y - s->hotY, s->width, s->height);
    PutRectAlpha(s->pixels, x - s->hotX, y - s->hotY, s->width, s->height);
}

// Restore, save, draw: the old cursor leaves before the new background is read.
void MoveCursor(int x, int y) {
    WaitRetrace();
    if (cursor.drawn) Restore();
    cursor.drawn = true;
    cursor.drawnX = x;
    cursor.drawnY = y;
    SaveAndDraw(x, y);
}

void QueueEvent(uint8_t kind, int x, int y, int buttons) {
    event_t e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    cursor.events->PutEvent(e);
}

// The part of the rectangle on the screen, as screen columns [x0, x1) and rows [y0, y1).
struct span_t {
    int x0, y0, x1, y1;
};

// Gives false when nothing is visible. On a 640-wide screen, x = -5 with w = 16 gives columns 0 to
// 11, and x = 630 gives 630 to 640.
bool Clip(int x, int y, int w, int h, span_t* s) {
    if (!vesa || !vesa->frameBuffer || w <= 0 || h <= 0) return false;
    s->x0 = x < 0 ? 0 : x;
    s->y0 = y < 0 ? 0 : y;
    s->x1 = x + w > vesa->width ? vesa->width : x + w;
    s->y1 = y + h > vesa->height ? vesa->height : y + h;
    return s->x0 < s->x1 && s->y0 < s->y1;
}

uint8_t* ScreenAt(int column, int row) {
    const int pitch = vesa->ModeWord(vesa->currentMode, VBE_BYTESPERSCANLINE);
    // 15 / 8 would give 1, yet a 15-bit pixel takes 2 bytes.
    const int bytes = vesa->bitsPerPixel == 15 ? 2 : vesa->bitsPerPixel / 8;
    return vesa->frameBuffer + static_cast<ptrdiff_t>(row) * pitch +
           static_cast<ptrdiff_t>(column) * bytes;
}

using rowconverter_t = void (*)(int32_t count, const void* from, void* to);

void CopyRow32(int32_t count, const void* from, void* to) {
    std::memcpy(to, from, static_cast<size_t>(count) * 4);
}

// The converter for the screen's depth, or none.
rowconverter_t ForDepth(rowconverter_t bits32, rowconverter_t bits16, rowconverter_t bits15) {
    switch (vesa ? vesa->bitsPerPixel : 0) {
        case 32: return bits32;
        case 16: return bits16;
        case 15: return bits15;
        default: return nullptr;
    }
}

// Calls row(offset of the row's first pixel in the buffer, its place on the screen, pixel
// count) for each row of the part of the rectangle on the screen.
template <class rowop_t>
void EachScreenRow(int x, int y, int w, int h, rowop_t row) {
    span_t s;
    if (!Clip(x, y, w, h, &s)) return;
    for (int r = s.y0; r < s.y1; ++r) {
        // The offset skips what was clipped at the top and left: with x = -5, y = -2 and w = 16,
        // the first visible row starts at 2 * 16 + 5 = 37.
        row(static_cast<ptrdiff_t>(r - y) * w + (s.x0 - x), ScreenAt(s.x0, r), s.x1 - s.x0);
    }
}

// The card is told which bytes the cursor stores into, for a PC that cannot see stores.
void NoteScreenWrite(int x, int y, int w, int h) {
    span_t s;
    if (!Clip(x, y, w, h, &s)) return;
    const uint8_t* first = ScreenAt(s.x0, s.y0);
    // Reports one run from the first visible pixel to the end of the last row, including the bytes
    // between the rows.
    machine::VideoMemoryWrite(first, static_cast<size_t>(ScreenAt(s.x1, s.y1 - 1) - first));
}

}  // namespace

void GetRect(uint32_t* buffer, int x, int y, int w, int h) {
    const rowconverter_t convert = ForDepth(CopyRow32, Row565To32, Row555To32);
    if (!convert) return;
    EachScreenRow(x, y, w, h,
                  [&](ptrdiff_t at, uint8_t* screen, int n) { convert(n, screen, buffer + at); });
}

void PutRect(const uint32_t* buffer, int x, int y, int w, int h) {
    const rowconverter_t convert = ForDepth(CopyRow32, Row32To565, Row32To555);
    if (!convert) return;
    NoteScreenWrite(x, y, w, h);
    EachScreenRow(x, y, w, h,
                  [&](ptrdiff_t at, uint8_t* screen, int n) { convert(n, buffer + at, screen); });
}

void PutRectAlpha(const uint32_t* pixels, int x, int y, int w, int h) {
    const rowconverter_t convert = ForDepth(Row32Blend32, Row32KeyTo565, Row32KeyTo555);
    if (!convert) return;
    NoteScreenWrite(x, y, w, h);
    EachScreenRow(x, y, w, h,
                  [&](ptrdiff_t at, uint8_t* screen, int n) { convert(n, pixels + at, screen); });
}

mouse_c::mouse_c() {
    cursor = cursorstate_t{};
    cursor.shape = this;

    machine::realregs_t regs;
    regs.eax = 0x0000;
    CallDriver(regs);
    // A reset answers 0xFFFF in AX when a driver is present; otherwise the methods that show, hide
    // or position the cursor do nothing.
    cursor.present = machine::AX(regs) == 0xFFFF;
    if (!cursor.present) {
        ReportError(ERR_WARNING, "mouse_c::mouse_c()", "Mouse NOT installed...");
        return;
    }

    // Locking precedes the installation, so the handler cannot be called while its state or code
    // may still be paged out.
    if (machine::DpmiLockLinearRegion(&cursor, sizeof cursor) != 0 ||
        machine::DpmiLockLinearRegion(reinterpret_cast<const void*>(&MouseCallback), kCodeRegion) !=
            0 ||
        machine::DpmiLockLinearRegion(reinterpret_cast<const void*>(&MouseEntry), kCodeRegion) !=
            0) {
        ReportError(ERR_FAILURE, "mouse_c::mouse_c()", "lock failed!");
        return;
    }

    if (machine::DpmiAllocRealModeCallback(MouseEntry, &cursor.callbackSegment,
                                           &cursor.callbackOffset) != 0) {
        ReportError(ERR_FAILURE, "mouse_c::mouse_c()", "no real-mode callback for the handler!");
        return;
    }
    regs = machine::realregs_t{};
    // Function 0x0C takes the condition mask in CX and the handler's real-mode address in ES:DX.
    regs.eax = 0x000C;
    regs.ecx = 0x00FF;
    regs.es = cursor.callbackSegment;
    regs.edx = cursor.callbackOffset;
    CallDriver(regs);

    regs = machine::realregs_t{};
    regs.eax = 0x0007;
    regs.ecx = 0;
    regs.edx = 640;
    CallDriver(regs);
    regs = machine::realregs_t{};
    regs.eax = 0x0008;
    regs.ecx = 0;
    regs.edx = 480;
    CallDriver(regs);
}

mouse_c::~mouse_c() {
    if (cursor.present) {
        machine::realregs_t regs;
        // The reset must come before the callback is freed, or the driver would still hold an
        // address that is no longer valid.
        regs.eax = 0x0000;
        CallDriver(regs);
    }
    if (cursor.callbackSegment) {
        machine::DpmiFreeRealModeCallback(cursor.callbackSegment, cursor.callbackOffset);
    }
    if (cursor.shape == this) cursor = cursorstate_t{};
}

void mouse_c::SetCursor(const uint32_t* newPixels, int w, int h, int hx, int hy) {
    // The old cursor has to go while width, height and the hot spot still describe it, because
    // Restore computes its rectangle from them.
    if (cursor.drawn) Restore();
    cursor.drawn = false;
    // The limit is on the area, not the sides: 64 x 16 fits, 64 x 17 does not. The 64-bit product
    // cannot overflow.
    if (w < 0 || h < 0 || static_cast<int64_t>(w) * h > CURSOR_MAX_PIXELS) {
        ReportError(ERR_WARNING, "mouse_c::SetCursor()",
                    "cursor of %dx%d does not fit the save-under", w, h);
        newPixels = nullptr;
        w = h = 0;
    }
    pixels = newPixels;
    width = w;
    height = h;
    hotX = hx;
    hotY = hy;
}

void mouse_c::SetPosition(int x, int y) {
    if (!cursor.present) return;
    // MoveCursor records the new place as drawn, so a driver report of the same position
    // afterwards does not redraw the cursor.
    if (!cursor.hidden) MoveCursor(x, y);
    machine::realregs_t regs;
    regs.eax = 0x0004;
    regs.ecx = static_cast<uint32_t>(x);
    regs.edx = static_cast<uint32_t>(y);
    CallDriver(regs);
}

void mouse_c::SetEventManager(eventmanager_c* manager) {
    cursor.events = manager;
}

void mouse_c::Show() {
    if (!cursor.present) return;
    if (cursor.hidden) {
        cursor.drawn = true;
        cursor.drawnX = cursor.lastX;
        cursor.drawnY = cursor.lastY;
        SaveAndDraw(cursor.drawnX, cursor.drawnY);
    } else {
        // Shown already (a Show after a nested pair): the saved background is stale.
        cursor.drawn = false;
    }
    cursor.hidden = false;
}

void mouse_c::Hide() {
    if (!cursor.present) return;
    if (cursor.drawn) {
        Restore();
        cursor.drawn = false;
    }
    // While this is set the handler still queues events and tracks the position, but leaves the
    // screen alone.
    cursor.hidden = true;
}

void MouseCallback(int, int buttons, int x, int y) {
    cursor.lastX = x;
    cursor.lastY = y;
    const bool moved = x != cursor.previousX || y != cursor.previousY;
    // A bit set now but not before is a press, the reverse a release: going from 1 to 3 presses
    // the right button, going from 3 to 2 releases the left.
    const int pressed = buttons & ~cursor.previousButtons;
    const int released = ~buttons & cursor.previousButtons;
    cursor.previousX = x;
    cursor.previousY = y;
    cursor.previousButtons = buttons;

    if (cursor.events) {
        // The move goes in ahead of the button changes, so a widget has updated its hover state
        // for this position before it sees the click.
        if (moved) QueueEvent(EVENT_MOVE, x, y, buttons);
        static const struct {
            int bit;
            uint8_t down, up;
        } kButtons[] = {{1, EVENT_LEFT_DOWN, EVENT_LEFT_UP},
                        {2, EVENT_RIGHT_DOWN, EVENT_RIGHT_UP},
                        {4, EVENT_MIDDLE_DOWN, EVENT_MIDDLE_UP}};
        for (const auto& b : kButtons) {
            if (pressed & b.bit) QueueEvent(b.down, x, y, buttons);
            if (released & b.bit) QueueEvent(b.up, x, y, buttons);
        }
    }

    // The position test uses where the cursor was last drawn, not the previous report, since
    // SetPosition can move it too.
    if ((x == cursor.drawnX && y == cursor.drawnY) || cursor.hidden) return;
    MoveCursor(x, y);
}
