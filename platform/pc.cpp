#include "platform/pc.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/datadir.h"
#include "platform/dpmi.h"
#include "platform/idle.h"
#include "platform/inputscript.h"
#include "platform/keyboard.h"
#include "platform/mousedrv.h"
#include "platform/pcconfig.h"
#include "platform/rawcapture.h"
#include "platform/service.h"
#include "platform/vbe.h"
#include "platform/vga.h"

namespace machine {
namespace {

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

void BootPc(int64_t start_ns) {
    StartInDataFolder();
    HookRefresh();
    HookClocks();
    ResetRefresh(start_ns);
    ResetInput(start_ns);
    if (const char* dir = Env("KW3_CAPTURE")) {
        if (::mkdir(dir, 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "kw3: KW3_CAPTURE: cannot create %s: %s\n", dir,
                         std::strerror(errno));
        } else {
            SetCaptureDirectory(dir);
        }
    }
    if (const char* frames = Env("KW3_CAPTURE_FRAMES"); frames && !SetCaptureFrames(frames)) {
        std::fprintf(stderr, "kw3: KW3_CAPTURE_FRAMES: \"%s\" is not a list like 60,120-180\n",
                     frames);
    }
    OpenRawCapture(Env("KW3_CAPTURE_RAW"));
    if (const char* path = Env("KW3_PLAYBACK")) LoadInputScript(path);
    if (const char* path = Env("KW3_RECORD")) StartRecording(path);
}

void ResetPc(int64_t start_ns) {
    HookRefresh();
    HookClocks();
    ResetPcConfig();
    ResetDpmi();
    ResetVbe();
    ResetMouseDriver();
    ClearKeys();
    ResetIdle();
    ResetRefresh(start_ns);
    SetCaptureDirectory(nullptr);
    SetCaptureFrames(nullptr);
    CloseRawCapture();
    ResetInput(start_ns);
    ClearBreak();
}

}  // namespace machine
