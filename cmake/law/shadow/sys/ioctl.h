// In the way of <sys/ioctl.h> on the program's include path: see cmake/law/forbidden.h.
#ifdef KW3_PRELUDE
#include_next <sys/ioctl.h>
#else
#error "<sys/ioctl.h> is not for the program (app, base, io, gfx, input, report, music): POSIX; files go through the emulated DOS (io/dosfile.h), everything else through platform/machine.h"
#endif
