/*
 * Backs a binfile stream with a DOS file handle. Opening finds the file's size by seeking and
 * hands it to openStream; from then on binfile's algorithms reach the handle through the device
 * overrides. A truncate request made through control is only remembered, and takes effect when the
 * device closes.
 */
#include "io/dosfile.h"

#include "platform/machine.h"

dosfile::~dosfile() {
    close();
}

int dosfile::open(const char* name, int mode) {
    close();
    if (!name) return -1;
    static const int access[4] = {machine::DOS_O_RDONLY, machine::DOS_O_WRONLY,
                                  machine::DOS_O_RDONLY, machine::DOS_O_RDWR};
    static const int32_t streamMode[4] = {BF_READ, BF_WRITE, BF_READ | BF_SEEK,
                                          BF_READ | BF_WRITE | BF_SEEK | BF_GROW};
    static const int creation[4] = {0, machine::DOS_O_CREAT,
                                    machine::DOS_O_CREAT | machine::DOS_O_TRUNC,
                                    machine::DOS_O_CREAT | machine::DOS_O_EXCL};
    // Mode 11, for example, gives 11 & 3 = 3, read and write, and 11 >> 2 = 2, create or empty.
    const int h = machine::DosOpen(name, access[mode & 3] | creation[(mode >> 2) & 3]);
    if (h < 0) return -1;
    int32_t size = 0;
    // An appending stream keeps size 0, so its length counts from the old end of the file, where
    // this seek leaves the handle.
    if ((mode & 3) == 1) {
        if (machine::DosLseek(h, 0, machine::DOS_SEEK_END) < 0) size = -1;
    } else {
        size = machine::DosLseek(h, 0, machine::DOS_SEEK_END);
        if (size >= 0 && machine::DosLseek(h, 0, machine::DOS_SEEK_SET) != 0) size = -1;
    }
    if (size < 0) {
        // A file whose size cannot be told (too large, not a file) cannot be a stream.
        machine::DosClose(h);
        return -1;
    }
    // Stored only once the size is known, so a failed open leaves handle at -1.
    handle = h;
    openStream(streamMode[mode & 3], 0, size);
    truncateAtClose = 0;
    return 0;
}

int dosfile::deviceClose() {
    dropBuffers();
    if (truncateAtClose) {
        // The cut falls at the DOS file pointer, so this must run before the handle is closed.
        const int32_t at = machine::DosLseek(handle, 0, machine::DOS_SEEK_CUR);
        if (at >= 0) machine::DosChsize(handle, at);
    }
    machine::DosClose(handle);
    handle = -1;
    truncateAtClose = 0;
    return 0;
}

int32_t dosfile::deviceRead(void* destination, int32_t count) {
    const int r = machine::DosRead(handle, destination, count);
    return r < 0 ? 0 : r;
}

int32_t dosfile::devicePeek(void* destination, int32_t count) {
    const int r = machine::DosRead(handle, destination, count);
    if (r <= 0) return 0;
    // Steps back by what was read, not by count: with 3 bytes left, a peek of 8 moves back 3.
    machine::DosLseek(handle, -r, machine::DOS_SEEK_CUR);
    return r;
}

int32_t dosfile::deviceWrite(const void* source, int32_t count) {
    const int r = machine::DosWrite(handle, source, count);
    return r < 0 ? 0 : r;
}

int32_t dosfile::deviceSeek(int32_t position) {
    return machine::DosLseek(handle, position, machine::DOS_SEEK_SET);
}

int dosfile::control(int command, void* pointer, int32_t value) {
    if (forwarding()) return binfile::control(command, pointer, value);
    switch (command) {
        case CTL_SETTRUNCATE: {
            const int previous = truncateAtClose;
            // Without BF_GROW, which only mode 3 grants, the request is stored as 0.
            truncateAtClose = ((getMode() & BF_GROW) && value != 0) ? 1 : 0;
            return previous;
        }
        case CTL_TRUNCATE: return truncateAtClose;
        default: return binfile::control(command, pointer, value);
    }
}
