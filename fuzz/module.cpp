// Arbitrary bytes as a module through the sound kit's loaders: the first byte picks the
// loader (S3M, MOD, XM, IT), the rest is the stream. What loads is also started and mixed a
// little, so the player runs on whatever the loader let through.
#include <cstddef>
#include <cstdint>

#include "io/memfile.h"
#include "music/binfilereader.h"
#include "platform/machine.h"

namespace {

bool StartKit() {
    soundsettings_t settings;
    ims::DefaultSettings(settings);
    settings.noSound = 1;
    return ims::Init(settings) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = StartKit();
    if (!started || size < 1 || size > (1u << 24)) return 0;
    memfile file;
    file.open(data + 1, static_cast<int32_t>(size - 1));
    static imsmodule_t module;
    const int kind = data[0] % 4;
    int loaded = 0;
    if (kind == 0) loaded = LoadS3MFile(module, file);
    if (kind == 1) loaded = LoadMODFile(module, file);
    if (kind == 2) loaded = LoadXMFile(module, file);
    if (kind == 3) loaded = LoadITFile(module, file);
    if (loaded) {
        if (kind == 0) ims::DropEmptySamples(module);
        ims::LoadSamples(module.samples, module.sampleCount);
        if (kind == 0 ? ims::StartS3M(module) : ims::StartXM(module)) {
            ims::option(0, 0, 63);
            static int16_t buffer[2048 * 2];
            ims::Render(buffer, 2048);
        }
        ims::StopS3M();
        ims::StopXM();
    }
    ims::FreeS3M(module);
    return 0;
}
