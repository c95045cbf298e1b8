// The start-up chain and the one way out of the program.
#pragma once

#include <cstdint>

class vesa_c;
class mouse_c;
class image_c;
class eventmanager_c;

// The objects of the start-up chain; null until created, skipped by Shutdown when null.
extern vesa_c* vesa;
extern uint8_t* cursorBuffer;  // the cursor's save-under, 4096 bytes
extern mouse_c* mouse;
extern image_c* cursorImage;
extern eventmanager_c* eventManager;

inline constexpr int CURSOR_BUFFER_SIZE = 4096;

// 0 until the display driver is about to be created, 1 while it is, 2 once it exists.
extern int32_t startupStage;

void StartUp();
[[noreturn]] void Shutdown();

// The DOS break (Ctrl-C, the window closed): ends the run the normal way.
void BreakHandler();
