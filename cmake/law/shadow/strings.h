// In the way of <strings.h> on the program's include path: see cmake/law/forbidden.h.
#ifdef KW3_PRELUDE
#include_next <strings.h>
#else
#error "<strings.h> is not for the program (app, base, io, gfx, input, report, music): POSIX; files go through the emulated DOS (io/dosfile.h), everything else through platform/machine.h"
#endif
