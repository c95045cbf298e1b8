// The start-up chain and the one way out of the program.
#pragma once

#include <cstdint>

// The objects the chain creates (vesa, mouse, cursorBuffer, cursorImage, eventManager) are
// declared by their owners, gfx/vesa.h, input/mouse.h and input/eventmanager.h; Shutdown
// skips each one that is still null.

// 0 until the display driver is about to be created, 1 while it is, 2 once it exists.
extern int32_t startupStage;

void StartUp();
[[noreturn]] void Shutdown();

// The DOS break (Ctrl-C, the window closed): ends the run the normal way.
void BreakHandler();
