#include "platform/dosfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/writewatch.h"

namespace machine {
namespace {

// The console as a host may show it again: its last kConsoleKept bytes.
constexpr size_t kConsoleKept = 16 * 1024;
std::string consoleText;
std::string fallbackFolder;
std::vector<std::string> fallbackNames;

bool FallsBack(const char* name) {
    if (fallbackFolder.empty() || name[0] == '/') return false;
    if (fallbackNames.empty()) return true;
    for (const std::string& n : fallbackNames) {
        if (::strcasecmp(n.c_str(), name) == 0) return true;
    }
    return false;
}

// DOS names know no case: the file in the folder whose name equals the last part of name
// without regard to case (the first in byte order when there are several), or "" for none.
std::string FindWithoutCase(const char* name) {
    const char* slash = std::strrchr(name, '/');
    const std::string folder =
        slash ? std::string(name, static_cast<size_t>(slash - name) + 1) : "";
    const char* leaf = slash ? slash + 1 : name;
    if (!*leaf) return "";
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return "";
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, leaf) != 0) continue;
        if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    }
    ::closedir(dir);
    return found.empty() ? "" : folder + found;
}

// Opens without waiting (a FIFO would block until a writer comes) and keeps only regular
// files: anything else is refused as a missing file is.
int OpenRegular(const char* name, int oflags) {
    int fd;
    do {
        fd = ::open(name, oflags | O_NONBLOCK | O_NOCTTY, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENOENT;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// The name as given first; only when no file has it, the same name in another case. A
// created file takes the name as given. errno tells why when the result is negative.
int OpenExisting(const char* name, int oflags) {
    int fd = OpenRegular(name, oflags & ~O_CREAT);
    if (fd < 0 && errno == ENOENT) {
        const std::string other = FindWithoutCase(name);
        if (!other.empty()) fd = OpenRegular(other.c_str(), oflags & ~O_CREAT);
        if (fd < 0 && other.empty() && (oflags & O_CREAT)) fd = OpenRegular(name, oflags);
        if (fd < 0 && other.empty() && !(oflags & O_CREAT)) errno = ENOENT;
    }
    return fd;
}

}  // namespace

void ConsoleWrite(const char* text, int length) {
    if (!text || length <= 0) return;
    std::fwrite(text, 1, static_cast<size_t>(length), stdout);
    consoleText.append(text, static_cast<size_t>(length));
    if (consoleText.size() > kConsoleKept) consoleText.erase(0, consoleText.size() - kConsoleKept);
}

const char* ConsoleText() {
    return consoleText.c_str();
}

int DosOpen(const char* name, int flags) {
    if (!name) return -1;
    int oflags = O_CLOEXEC;
    switch (flags & 3) {
        case DOS_O_WRONLY: oflags |= O_WRONLY; break;
        case DOS_O_RDWR: oflags |= O_RDWR; break;
        default: oflags |= O_RDONLY; break;
    }
    if (flags & DOS_O_CREAT) oflags |= O_CREAT;
    if (flags & DOS_O_TRUNC) oflags |= O_TRUNC;
    if (flags & DOS_O_EXCL) oflags |= O_EXCL;
    // A new file only: no file of this name in any case may be there.
    if ((oflags & O_CREAT) && (oflags & O_EXCL)) {
        struct stat st {};
        if (::lstat(name, &st) == 0 || !FindWithoutCase(name).empty()) return -1;
        return OpenRegular(name, oflags);
    }
    int fd = OpenExisting(name, oflags);
    // Reading only: a file the current folder lacks comes from the fallback folder.
    const bool reading = (oflags & (O_WRONLY | O_RDWR | O_CREAT)) == 0;
    if (fd < 0 && errno == ENOENT && reading && FallsBack(name)) {
        fd = OpenExisting((fallbackFolder + "/" + name).c_str(), oflags);
    }
    return fd < 0 ? -1 : fd;
}

bool DosFileReadable(const char* name) {
    if (!name) return false;
    const int fd = OpenExisting(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void SetFallbackFolder(const std::string& folder, const std::vector<std::string>& names) {
    fallbackFolder = folder;
    fallbackNames = names;
}

int DosRead(int handle, void* destination, int count) {
    if (count < 0) return -1;
    // A read into watched video memory would fail on its read-only pages instead of
    // faulting the way the program's own stores do.
    WriteWatchOpen(destination, static_cast<size_t>(count));
    ssize_t r;
    do {
        r = ::read(handle, destination, static_cast<size_t>(count));
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : static_cast<int>(r);
}

int DosWrite(int handle, const void* source, int count) {
    if (count < 0) return -1;
    ssize_t r;
    do {
        r = ::write(handle, source, static_cast<size_t>(count));
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : static_cast<int>(r);
}

int32_t DosLseek(int handle, int32_t offset, int whence) {
    int w = SEEK_SET;
    if (whence == DOS_SEEK_CUR) w = SEEK_CUR;
    if (whence == DOS_SEEK_END) w = SEEK_END;
    const off_t r = ::lseek(handle, offset, w);
    // Positions beyond 2 GB cannot be expressed to the program: report them as failures
    // rather than as wrapped, wrong positions.
    if (r < 0 || r > INT32_MAX) return -1;
    return static_cast<int32_t>(r);
}

int DosClose(int handle) {
    return ::close(handle) < 0 ? -1 : 0;
}

int DosChsize(int handle, int32_t size) {
    if (size < 0) return -1;
    return ::ftruncate(handle, size) < 0 ? -1 : 0;
}

}  // namespace machine
