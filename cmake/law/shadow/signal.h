// In the way of <signal.h> on the program's include path: see cmake/law/forbidden.h.
#ifdef KW3_PRELUDE
#include_next <signal.h>
#else
#error "<signal.h> is not for the program (app, base, io, gfx, input, report, music): the host's signals; a break reaches the program through machine::SetBreakHandler"
#endif
