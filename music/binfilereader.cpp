/*
 * Lets the sound kit's loaders read a binfile, passing their reads, seeks and position queries
 * straight to it. Each load builds a temporary adapter that may enlarge the stream's buffer, and
 * its destructor undoes that before the result reaches the caller.
 */
#include "music/binfilereader.h"

#include "io/binfile.h"

// Both mode bits are needed; with only one, size() gives -1 and the buffer stays untouched.
binfilereader_c::binfilereader_c(binfile& file)
    : file(file), usable((file.getMode() & (BF_READ | BF_SEEK)) == (BF_READ | BF_SEEK)) {
    if (!usable) return;
    previousBuffer = file.control(CTL_BUFFER, nullptr, 0);
    // A 512-byte buffer grows to 16384 here and returns to 512 at destruction; one of exactly 4096
    // is kept.
    if (previousBuffer < 4096) file.control(CTL_SETBUFFER, nullptr, 16384);
}

binfilereader_c::~binfilereader_c() {
    if (!usable) return;
    // Taken before the buffer changes, so the seek below can put the stream back where the loader
    // left it.
    const int32_t at = file.control(CTL_POS, nullptr, 0);
    if (previousBuffer < 4096) file.control(CTL_SETBUFFER, nullptr, previousBuffer);
    file.seek(at);
}

int32_t binfilereader_c::size() {
    return usable ? file.control(CTL_LENGTH, nullptr, 0) : -1;
}

int32_t binfilereader_c::read(void* destination, int32_t count) {
    return file.read(destination, count);
}

int32_t binfilereader_c::seek(int32_t position) {
    return file.seek(position);
}

int32_t binfilereader_c::tell() {
    return file.control(CTL_POS, nullptr, 0);
}

namespace {

int LoadThrough(int (*load)(imsmodule_t&, ims::reader_c&), imsmodule_t& module, binfile& file) {
    binfilereader_c reader(file);
    return load(module, reader);
}

}  // namespace

int LoadS3MFile(imsmodule_t& module, binfile& file) {
    return LoadThrough(ims::LoadS3M, module, file);
}
int LoadMODFile(imsmodule_t& module, binfile& file) {
    return LoadThrough(ims::LoadMOD, module, file);
}
int LoadXMFile(imsmodule_t& module, binfile& file) {
    return LoadThrough(ims::LoadXM, module, file);
}
int LoadITFile(imsmodule_t& module, binfile& file) {
    return LoadThrough(ims::LoadIT, module, file);
}
