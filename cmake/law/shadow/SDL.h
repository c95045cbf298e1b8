// In the way of <SDL.h> on the program's include path: see cmake/law/forbidden.h.
#ifdef KW3_PRELUDE
#include_next <SDL.h>
#else
#error "<SDL.h> is not for the program (app, base, io, gfx, input, report, music): a host library; the program reaches the PC only through platform/machine.h"
#endif
