// DOS's handle services: console output and the file functions. Apart from the rest of DOS,
// so that the tools, which read and write the archives through io/ as the show does, need
// nothing of the PC but these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace machine {

// Console output (DOS function 40h on handle 1).
void ConsoleWrite(const char* text, int length);
// What was written to the console so far (its last 16 KB), for a host that also shows it
// somewhere else.
const char* ConsoleText();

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
// A name is matched without regard to case, and only regular files count. A relative name
// that the current folder does not hold is read from the fallback folder, if one is set.
int DosOpen(const char* name, int flags);
int DosRead(int handle, void* destination, int count);
int DosWrite(int handle, const void* source, int count);
int32_t DosLseek(int handle, int32_t offset, int whence);
int DosClose(int handle);
int DosChsize(int handle, int32_t size);

// Whether a regular file of this name (in any case) can be read; the fallback folder is not
// looked in.
bool DosFileReadable(const char* name);

// The folder a relative name is read from when the current folder has no file of its name
// (the program's data folder, platform/datadir.h); empty: none. With names, only those
// (in any case) are; without, every name. Writing and creating stay in the current folder.
void SetFallbackFolder(const std::string& folder, const std::vector<std::string>& names = {});

}  // namespace machine
