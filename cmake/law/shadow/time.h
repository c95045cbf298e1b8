// In the way of <time.h> on the program's include path: see cmake/law/forbidden.h.
#ifdef KW3_PRELUDE
#include_next <time.h>
#else
#error "<time.h> is not for the program (app, base, io, gfx, input, report, music): the host's clock or threads; the program reads the PC's clocks (base/timebase.h) and runs on one flow of control"
#endif
