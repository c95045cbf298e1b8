// DOS services: console, process exit, command tail, break handler, console input and the
// file services. Names follow the DOS functions they stand for.
#pragma once

#include <cstdint>

namespace machine {

// Console output (DOS function 40h on handle 1).
void ConsoleWrite(const char* text, int length);
// What was written to the console so far (its last 16 KB), for a host that also shows it
// somewhere else.
const char* ConsoleText();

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

// The DOS break (Ctrl-C, or closing the window). The handler runs at a service point, once.
using breakhandler_t = void (*)();
void SetBreakHandler(breakhandler_t handler);

// Console input without echo. KeyWaiting is function 0Bh: 0xFF when a key is waiting, else 0.
// ReadKey is function 08h: waits for a key; an extended key arrives as 0, then its scan code.
int KeyWaiting();
int ReadKey();

// File services (functions 3Ch-42h, 40h, 3Eh and the C library's chsize). Every open is
// binary; a created file gets read and write permission for its owner only.
enum : int {
    DOS_O_RDONLY = 0x0000,
    DOS_O_WRONLY = 0x0001,
    DOS_O_RDWR = 0x0002,
    DOS_O_CREAT = 0x0100,
    DOS_O_TRUNC = 0x0200,
    DOS_O_EXCL = 0x0400,
};
enum : int { DOS_SEEK_SET = 0, DOS_SEEK_CUR = 1, DOS_SEEK_END = 2 };

// Each returns a negative value on failure, as the C library's DOS calls do.
int DosOpen(const char* name, int flags);
int DosRead(int handle, void* destination, int count);
int DosWrite(int handle, const void* source, int count);
int32_t DosLseek(int handle, int32_t offset, int whence);
int DosClose(int handle);
int DosChsize(int handle, int32_t size);

}  // namespace machine
