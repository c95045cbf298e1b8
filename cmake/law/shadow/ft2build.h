// In the way of <ft2build.h> on the program's include path: see cmake/law/forbidden.h.
#ifdef KW3_PRELUDE
#include_next <ft2build.h>
#else
#error "<ft2build.h> is not for the program (app, base, io, gfx, input, report, music): a host library; the program reaches the PC only through platform/machine.h"
#endif
