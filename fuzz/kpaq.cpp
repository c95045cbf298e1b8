// A KPAQ archive from the input: every directory entry is opened by its name and read
// through, seeks included. An input that is no archive is decoded as one member instead.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/errorlog.h"
#include "fuzz/inputdir.h"
#include "io/binfpaq.h"
#include "io/memfile.h"

namespace {

void ReadThrough(binfile& f) {
    uint8_t chunk[4096];
    const int32_t length = f.control(CTL_LENGTH, nullptr, 0);
    int32_t total = 0;
    for (int32_t r; (r = f.read(chunk, sizeof chunk)) > 0;) total += r;
    if (total != length) std::abort();
    f.seek(length / 2);
    f.getU32();
    f.seekEnd(-3);
    f.read(chunk, 10);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ArtifactsWhereTheFuzzerStarted(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // openMember looks for a plain file first; an empty folder keeps that path quiet.
    const inputdir_t empty(false);
    ResetErrorLog();
    if (size > (1u << 20)) return 0;
    if (size >= 4 && std::memcmp(data, "KPAQ", 4) == 0) {
        memfile archive;
        archive.open(data, static_cast<int32_t>(size));
        paq member;
        if (!member.setArchive(&archive)) return 0;
        const int32_t count = member.EntryCount();
        for (int32_t i = 0; i < count && i < 64; ++i) {
            char name[PAQ_NAME + 1] = {};
            std::memcpy(name, member.Entry(i)->name, PAQ_NAME);
            if (member.openMember(name) == 0) ReadThrough(member);
            member.close();
        }
        return 0;
    }
    if (size < 2) return 0;
    const int32_t contentSize = data[size - 2] | (data[size - 1] << 8);
    uint8_t* content = new uint8_t[contentSize + 1];
    DecodeMember(data, static_cast<int32_t>(size - 2), content, contentSize);
    delete[] content;
    return 0;
}
