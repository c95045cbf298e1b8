// A PAK archive from the input, loaded as "kw3.pak" from a folder of the input's own; every
// entry is opened by its name and read through.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errorlog.h"
#include "fuzz/inputdir.h"
#include "io/binfpaq.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ArtifactsWhereTheFuzzerStarted(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inputdir_t scratch(true);
    ResetErrorLog();
    if (size > (1u << 20)) return 0;
    FILE* out = std::fopen("kw3.pak", "wb");
    if (!out) std::abort();
    if (size && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    const int loaded = LoadPakDirectory();
    scratch.Vanish();
    if (loaded) {
        for (int32_t i = 0; i < pakDirectoryCount && i < 64; ++i) {
            char name[PAK_NAME + 1] = {};
            std::memcpy(name, pakDirectory[i].name, PAK_NAME);
            binfile* f = OpenAsset(name);
            if (!f) continue;
            f->control(CTL_SETBUFFER, nullptr, 1024);
            uint8_t chunk[4096];
            const int32_t length = f->control(CTL_LENGTH, nullptr, 0);
            int32_t total = 0;
            for (int32_t r; (r = f->read(chunk, sizeof chunk)) > 0;) total += r;
            // A window is clamped to the archive when it opens, so reading through gives
            // exactly its length; less is a short read.
            if (total != length) std::abort();
            f->seek(length / 3);
            f->getU32();
            f->close();
            delete f;
        }
    }
    FreePakDirectory();
    return 0;
}
