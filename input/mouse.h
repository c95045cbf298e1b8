// The mouse driver's client and the program's own cursor, drawn straight onto the visible
// screen over a saved copy of what lies beneath it (the save-under, cursorBuffer).
#pragma once

#include <cstdint>

class eventmanager_c;
class image_c;

// The save-under holds 4096 bytes: a cursor of at most this many pixels (32 x 32).
inline constexpr int CURSOR_MAX_PIXELS = 1024;
inline constexpr int CURSOR_BUFFER_SIZE = 4096;

class mouse_c {
  public:
    // Resets the driver, locks what the handler touches, installs the handler and sets the
    // pointer ranges to the screen, 0..640 and 0..480.
    mouse_c();
    // Resets the driver, which removes the handler.
    virtual ~mouse_c();
    mouse_c(const mouse_c&) = delete;
    mouse_c& operator=(const mouse_c&) = delete;

    // Takes the cursor off the screen and keeps the new shape; draws nothing. A shape larger
    // than the save-under is refused (with a warning): no cursor is drawn until a fitting
    // one is set.
    void SetCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY);
    // Moves a shown cursor at once, then the driver's pointer.
    void SetPosition(int x, int y);
    void SetEventManager(eventmanager_c* manager);
    // Show and Hide bracket every Flip that may draw over the cursor; they do not nest.
    void Show();
    void Hide();

    const uint32_t* pixels = nullptr;  // not owned
    int32_t hotX = 0;
    int32_t hotY = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The run's mouse client, the cursor's save-under (CURSOR_BUFFER_SIZE bytes) and the cursor
// picture; null until the start-up chain creates them.
extern mouse_c* mouse;
extern uint8_t* cursorBuffer;
extern image_c* cursorImage;

// The mouse driver's handler: condition mask, button word (bits 0-2), column and row.
// Queues one event per change and moves the cursor.
void MouseCallback(int conditionMask, int buttons, int x, int y);

// The visible screen's rectangles as 32-bit buffers of width pixels a row; only the part
// of the rectangle on the screen is touched, buffer pixel (i, j) being screen (x+i, y+j).
void GetRect(uint32_t* buffer, int x, int y, int width, int height);
void PutRect(const uint32_t* buffer, int x, int y, int width, int height);
// Blended by alpha on a 32-bit screen; keyed (alpha 64 or more) on 16 and 15 bits.
void PutRectAlpha(const uint32_t* pixels, int x, int y, int width, int height);
