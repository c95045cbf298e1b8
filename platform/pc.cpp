/*
 * Hooks up the refresh and the clocks, then applies the environment's capture, playback and
 * recording settings at boot. A reset instead puts the devices back to their defaults and switches
 * capture, script and recording off. Both take a start time and hand it to the refresh and to the
 * input, so that the two count from the same moment.
 */
#include "platform/pc.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/capture.h"
#include "platform/clock.h"
#include "platform/datadir.h"
#include "platform/dpmi.h"
#include "platform/environment.h"
#include "platform/failure.h"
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

// The last frames are written in the background; the shutdown waits for them.
[[maybe_unused]] const bool captureCompleted =
    (AddSurroundingsCompletion([] { FinishCapture(); }), true);

}  // namespace

void BootPc(int64_t start_ns) {
    UseDataFolder();
    const environment_t& env = Environment();
    HookRefresh();
    HookClocks();
    ResetRefresh(start_ns);
    // Has to come before the script is loaded and the recording started below, since it forgets
    // both.
    ResetInput(start_ns);
    if (const char* dir = env.capture.get()) {
        // A folder that exists already is accepted; on any other error the failure is raised and
        // no capture directory is set.
        if (::mkdir(dir, 0777) != 0 && errno != EEXIST) {
            SurroundingsFailed("KW3_CAPTURE", "cannot create %s: %s", dir, std::strerror(errno));
        } else {
            SetCaptureDirectory(dir);
        }
    }
    if (const char* frames = env.captureFrames.get(); frames && !SetCaptureFrames(frames)) {
        std::fprintf(stderr, "kw3: KW3_CAPTURE_FRAMES: \"%s\" is not a list like 60,120-180\n",
                     frames);
    }
    // An unset variable gives null, which opens no stream.
    OpenRawCapture(env.captureRaw.get());
    if (const char* path = env.playback.get()) LoadInputScript(path);
    if (const char* path = env.record.get()) StartRecording(path);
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
    // Null buffers of size 0: the messages themselves are not wanted here.
    TakeSurroundingsFailure(nullptr, 0, nullptr, 0);
    TakeOutOfMemory(nullptr, 0);
    ResetInput(start_ns);
    ClearBreak();
}

}  // namespace machine
