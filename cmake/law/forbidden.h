// The program's law, force-included (-include) ahead of every source of app/, base/, io/,
// gfx/, input/, report/ and music/. Those folders reach the PC only through
// platform/machine.h: a direct call to the C library's console, files, process,
// environment or clocks would bypass the emulated PC, behave differently on each host and
// escape the simulated PC's virtual clock. Such a call fails to compile here, and so does
// an include of a host library or a system header (the files in cmake/law/shadow, which
// come first on the program's include path).
//
// First the standard headers the program may use. The standard library itself includes
// unistd.h, time.h and pthread.h; the shadow files let that through only while
// KW3_PRELUDE is set, so these are read here, once, and every later include of them is
// passed over by its guard. Other harmless standard headers (<functional>, <map>, <array>,
// ...) can be included as usual; one that stops on a shadow file the first time it is
// read (as <memory> would, on <ostream>) is added to this list.
#pragma once

#define KW3_PRELUDE 1
#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <queue>
#include <string>
#include <utility>
#include <vector>
#undef KW3_PRELUDE

// A call of one of these names stops the compiler with the message of its group. Only
// calls are caught (the name followed by a parenthesis), so a printf format attribute or
// a field called time stays legal.
#define KW3_LAW_PRAGMA(text) _Pragma(#text)
#define KW3_LAW(message) KW3_LAW_PRAGMA(GCC error message)

#define KW3_LAW_CONSOLE \
    KW3_LAW("the program writes to the console only through the machine: machine::ConsoleWrite")
#define printf(...) KW3_LAW_CONSOLE
#define vprintf(...) KW3_LAW_CONSOLE
#define fprintf(...) KW3_LAW_CONSOLE
#define vfprintf(...) KW3_LAW_CONSOLE
#define dprintf(...) KW3_LAW_CONSOLE
#define puts(...) KW3_LAW_CONSOLE
#define fputs(...) KW3_LAW_CONSOLE
#define putchar(...) KW3_LAW_CONSOLE
#define putc(...) KW3_LAW_CONSOLE
#define fputc(...) KW3_LAW_CONSOLE
#define perror(...) KW3_LAW_CONSOLE
#define scanf(...) KW3_LAW_CONSOLE
#define fscanf(...) KW3_LAW_CONSOLE
#define getchar(...) KW3_LAW_CONSOLE
#define fgets(...) KW3_LAW_CONSOLE

#define KW3_LAW_FILES \
    KW3_LAW("the program opens files only through the emulated DOS (io/dosfile.h)")
#define fopen(...) KW3_LAW_FILES
#define freopen(...) KW3_LAW_FILES
#define fdopen(...) KW3_LAW_FILES
#define popen(...) KW3_LAW_FILES
#define fclose(...) KW3_LAW_FILES
#define fread(...) KW3_LAW_FILES
#define fwrite(...) KW3_LAW_FILES
#define fseek(...) KW3_LAW_FILES
#define ftell(...) KW3_LAW_FILES
#define fflush(...) KW3_LAW_FILES
#define fgetc(...) KW3_LAW_FILES
#define getc(...) KW3_LAW_FILES
#define rename(...) KW3_LAW_FILES
#define tmpfile(...) KW3_LAW_FILES
#define lseek(...) KW3_LAW_FILES
#define unlink(...) KW3_LAW_FILES
#define chdir(...) KW3_LAW_FILES
#define getcwd(...) KW3_LAW_FILES

#define KW3_LAW_PROCESS \
    KW3_LAW("the program ends only through the machine (Shutdown, machine::Exit)")
#define exit(...) KW3_LAW_PROCESS
#define _Exit(...) KW3_LAW_PROCESS
#define quick_exit(...) KW3_LAW_PROCESS
#define abort(...) KW3_LAW_PROCESS
#define atexit(...) KW3_LAW_PROCESS
#define at_quick_exit(...) KW3_LAW_PROCESS
#define system(...) KW3_LAW_PROCESS
#define fork(...) KW3_LAW_PROCESS
#define signal(...) KW3_LAW_PROCESS
#define raise(...) KW3_LAW_PROCESS
#define pthread_create(...) KW3_LAW_PROCESS

#define KW3_LAW_ENVIRONMENT \
    KW3_LAW("the program knows only its command tail (machine::CommandTail), not the environment")
#define getenv(...) KW3_LAW_ENVIRONMENT
#define secure_getenv(...) KW3_LAW_ENVIRONMENT
#define setenv(...) KW3_LAW_ENVIRONMENT
#define putenv(...) KW3_LAW_ENVIRONMENT
#define unsetenv(...) KW3_LAW_ENVIRONMENT

#define KW3_LAW_CLOCK \
    KW3_LAW("the program reads time only from the PC's clocks (base/timebase.h, machine::)")
#define time(...) KW3_LAW_CLOCK
#define clock(...) KW3_LAW_CLOCK
#define difftime(...) KW3_LAW_CLOCK
#define mktime(...) KW3_LAW_CLOCK
#define gmtime(...) KW3_LAW_CLOCK
#define localtime(...) KW3_LAW_CLOCK
#define strftime(...) KW3_LAW_CLOCK
#define timespec_get(...) KW3_LAW_CLOCK
#define clock_gettime(...) KW3_LAW_CLOCK
#define gettimeofday(...) KW3_LAW_CLOCK
#define nanosleep(...) KW3_LAW_CLOCK
#define sleep(...) KW3_LAW_CLOCK
#define usleep(...) KW3_LAW_CLOCK

#define KW3_LAW_RANDOM KW3_LAW("the program draws its numbers from base/random.h")
#define rand(...) KW3_LAW_RANDOM
#define srand(...) KW3_LAW_RANDOM
#define random(...) KW3_LAW_RANDOM
#define srandom(...) KW3_LAW_RANDOM
