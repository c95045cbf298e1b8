// DOS services: process exit, command tail, break handler and console input; console output
// and the file services are in platform/dosfiles.h. Names follow the DOS functions they
// stand for.
#pragma once

#include <cstdint>

namespace machine {

// Ends the process (DOS function 4Ch). Host resources are released first.
[[noreturn]] void Exit(int status);
// Runs first in Exit. A test process sets one that fails the running test (by throwing)
// instead of letting a run inside it end the whole process as a success.
using exithook_t = void (*)(int status);
void SetExitHook(exithook_t hook);

// The command tail: the program's arguments joined by single blanks, at most
// kCommandTailMax bytes. Copies at most size - 1 bytes and a terminating zero; returns the
// number of bytes copied.
inline constexpr int kCommandTailMax = 1024;
int CommandTail(char* buffer, int size);
// Made from the program's arguments when the PC boots.
void SetCommandTail(int argc, char** argv);

// The DOS break (Ctrl-C, or closing the window). The handler runs at a service point, once.
using breakhandler_t = void (*)();
void SetBreakHandler(breakhandler_t handler);
// The break's interrupt (23h), issued by the service point that takes a raised break: the
// program's handler, or without one the end of the run with status 0, as DOS's own does.
void Int23();

// Console input without echo. KeyWaiting is function 0Bh: 0xFF when a key is waiting, else 0.
// ReadKey is function 08h: waits for a key; an extended key arrives as 0, then its scan code.
int KeyWaiting();
int ReadKey();

}  // namespace machine
