#include "platform/ims/ims.h"

#include <xmp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/hostaudio.h"
#include "platform/idle.h"

namespace ims {

optionentry_t option = nullptr;
idlehook_t idle = nullptr;

namespace {

// The device queues at most this many frames, about 23 ms at 44.1 kHz.
constexpr int kMaxBlockFrames = 1024;
constexpr int kMinBlockFrames = 256;
constexpr int kFullVolume = 63;

enum class playerkind { none, s3m, xm };

struct device_t {
    bool started = false;
    bool audible = false;  // an output is open
    int rate_hz = 44100;
    int channels = 2;
    int bits = 16;
    int interpolation = XMP_INTERP_LINEAR;
    int separation = 100;
    int amplify = 100;
    int blockFrames = kMaxBlockFrames;
    // Read by the audio thread; changed only inside LockAudio.
    xmp_context playing = nullptr;
    playerkind kind = playerkind::none;
    int16_t* scratch = nullptr;
    std::atomic<int> volume{0};
    // A player just started waits for its volume (the caller sets it right after the start)
    // for at most one block, so that its first sample is heard at that volume.
    std::atomic<bool> awaitingVolume{false};
    int awaitedFrames = 0;
    bool freshStart = false;  // the next block begins at the volume's gain, without a ramp
    int32_t gain = 0;         // the gain at the end of the last block mixed
    int64_t sampleBytes = 0;
};

device_t device;
const hostoutput_t* hostOutput = nullptr;

// Volume and amplification as one 16.16 gain, taken once per block; the block ramps to it
// from the gain of the block before, so a fade is a smooth slope, not a staircase.
int32_t BlockGain() {
    const int64_t gain =
        int64_t{device.volume.load()} * device.amplify * 65536 / (kFullVolume * 100);
    return static_cast<int32_t>(std::min<int64_t>(gain, int64_t{1} << 24));
}

void MixBlock(int16_t* out, int frames) {
    const int samples = frames * device.channels;
    const auto silence = [&] {
        std::memset(out, 0, sizeof(int16_t) * static_cast<size_t>(samples));
    };
    if (!device.playing) return silence();
    if (device.awaitingVolume.load()) {
        if (device.awaitedFrames < device.blockFrames) {
            device.awaitedFrames += frames;
            return silence();
        }
        device.awaitingVolume.store(false);
    }
    if (xmp_play_buffer(device.playing, out, samples * 2, 0) != 0) return silence();
    const int32_t to = BlockGain();
    if (device.freshStart) device.gain = to;
    device.freshStart = false;
    if (!hostOutput) ims::RampGain(out, frames, device.channels, device.gain, to);
    device.gain = to;
}

void MixFrames(int16_t* out, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, device.blockFrames);
        MixBlock(out, n);
        out += n * device.channels;
        frames -= n;
    }
}

// Runs on the host's audio thread with the output locked.
void Pull(uint8_t* stream, int bytes) {
    const int frameBytes = device.channels * (device.bits / 8);
    const int frames = bytes / frameBytes;
    if (device.bits == 16) {
        MixFrames(reinterpret_cast<int16_t*>(stream), frames);
    } else {
        uint8_t* out = stream;
        for (int left = frames; left > 0;) {
            const int n = std::min(left, device.blockFrames);
            MixBlock(device.scratch, n);
            for (int i = 0; i < n * device.channels; ++i) {
                *out++ = static_cast<uint8_t>((device.scratch[i] >> 8) + 128);
            }
            left -= n;
        }
    }
    std::memset(stream + frames * frameBytes, device.bits == 16 ? 0 : 128,
                static_cast<size_t>(bytes - frames * frameBytes));
}

int Option(int, int number, int value) {
    if (number != 0) return 0;
    const int volume = std::clamp(value, 0, kFullVolume);
    // A fade is paced by the program's clock: the host keeps its rests short meanwhile.
    if (device.volume.exchange(volume) != volume) {
        machine::NoteActivity(machine::host::Now_ns());
        if (hostOutput) hostOutput->gain(BlockGain(), device.freshStart);
    }
    device.awaitingVolume.store(false);
    return 1;
}

int StartPlayer(imsmodule_t& module, playerkind kind) {
    if (!device.started || !module.player) return 0;
    auto* context = static_cast<xmp_context>(module.player);
    if (device.playing == context) return 1;
    StopS3M();
    StopXM();
    const int format = device.channels == 1 ? XMP_FORMAT_MONO : 0;
    if (xmp_start_player(context, device.rate_hz, format) != 0) return 0;
    xmp_set_player(context, XMP_PLAYER_INTERP, device.interpolation);
    xmp_set_player(context, XMP_PLAYER_MIX, device.separation);
    machine::hostaudio::LockAudio();
    device.playing = context;
    device.kind = kind;
    device.freshStart = true;
    device.awaitedFrames = 0;
    device.awaitingVolume.store(true);
    machine::hostaudio::UnlockAudio();
    if (hostOutput) {
        hostOutput->restart();
        hostOutput->gain(BlockGain(), true);
    }
    machine::NoteActivity(machine::host::Now_ns());
    return 1;
}

void StopPlayer(playerkind kind) {
    if (device.kind != kind || !device.playing) return;
    machine::hostaudio::LockAudio();
    const xmp_context context = device.playing;
    device.playing = nullptr;
    device.kind = playerkind::none;
    machine::hostaudio::UnlockAudio();
    if (hostOutput) hostOutput->restart();
    xmp_end_player(context);
}

}  // namespace

void SetHostOutput(const hostoutput_t* output) {
    hostOutput = output;
}

void RampGain(int16_t* samples, int frames, int channels, int32_t from, int32_t to) {
    if (from == 65536 && to == 65536) return;
    for (int f = 0; f < frames; ++f) {
        // Linear from the gain before the block to the gain at its last frame.
        const int64_t g = from + (int64_t{to} - from) * (f + 1) / frames;
        for (int c = 0; c < channels; ++c) {
            int16_t& s = samples[f * channels + c];
            s = static_cast<int16_t>(std::clamp<int64_t>((int64_t{s} * g) >> 16, -32768, 32767));
        }
    }
}

// Shared with the loaders.
void FreeModule(imsmodule_t& module) {
    if (module.player) {
        if (device.playing == module.player) {
            StopPlayer(device.kind);
        }
        auto* context = static_cast<xmp_context>(module.player);
        xmp_release_module(context);
        xmp_free_context(context);
    }
    delete[] module.samples;
    delete[] module.instrumentSample;
    module = imsmodule_t{};
}

void DefaultSettings(soundsettings_t& s) {
    s = soundsettings_t{0, 1, 44100, 1, 1, 1, 100, 100, 0, 0, 0, 8192, 0};
}

int Init(const soundsettings_t& s) {
    Close();
    // The mixer plays at 8 to 48 kHz only; at any other rate no player could start.
    if (s.rate < 8000 || s.rate > 48000 || s.amplify < 0 || s.panning < 0) return 0;
    // Every player needs a context; one that cannot be made means the library is unusable.
    const xmp_context probe = xmp_create_context();
    if (!probe) return 0;
    xmp_free_context(probe);

    device.rate_hz = s.rate;
    device.channels = s.stereo ? 2 : 1;
    device.bits = s.bits16 ? 16 : 8;
    device.interpolation = s.interpolation ? XMP_INTERP_LINEAR : XMP_INTERP_NEAREST;
    device.separation = std::min(s.panning, 100);
    device.amplify = s.amplify;
    const int64_t asked = int64_t{s.bufferLength} * s.rate / 65536;
    int frames = kMaxBlockFrames;
    while (frames > kMinBlockFrames && frames > asked) frames /= 2;
    device.blockFrames = frames;
    device.scratch = new int16_t[static_cast<size_t>(kMaxBlockFrames) * 2];
    device.volume.store(0);
    device.started = true;
    option = Option;

    if (!s.noSound) {
        device.audible = machine::hostaudio::OpenAudio(device.rate_hz, device.channels, device.bits,
                                                       frames, Pull);
        if (!device.audible) {
            std::fputs("IMS: no audio output could be opened; the music plays silently\n", stderr);
        }
    }
    return 1;
}

void Close() {
    if (!device.started) return;
    StopS3M();
    StopXM();
    if (device.audible) machine::hostaudio::CloseAudio();
    device.audible = false;
    delete[] device.scratch;
    device.scratch = nullptr;
    device.started = false;
    option = nullptr;
}

void DropEmptySamples(imsmodule_t& module) {
    if (!module.samples) return;
    int32_t kept = 0;
    // Where each old entry went; -1 for a dropped one.
    auto* moved = new int32_t[static_cast<size_t>(module.sampleCount)];
    for (int32_t i = 0; i < module.sampleCount; ++i) {
        if (module.samples[i].length > 0) {
            module.samples[kept] = module.samples[i];
            moved[i] = kept++;
        } else {
            moved[i] = -1;
        }
    }
    for (int32_t i = 0; i < module.instrumentCount; ++i) {
        int32_t& entry = module.instrumentSample[i];
        if (entry >= 0 && entry < module.sampleCount) entry = moved[entry];
    }
    delete[] moved;
    module.sampleCount = kept;
}

int LoadSamples(const imssample_t* samples, int32_t count) {
    if (count < 0 || (count > 0 && !samples)) return 0;
    int64_t bytes = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (samples[i].length < 0) return 0;
        bytes += samples[i].length;
    }
    device.sampleBytes = bytes;
    return 1;
}

int64_t DeviceSampleBytes() {
    return device.sampleBytes;
}

int StartS3M(imsmodule_t& module) {
    return StartPlayer(module, playerkind::s3m);
}
void StopS3M() {
    StopPlayer(playerkind::s3m);
}
void FreeS3M(imsmodule_t& module) {
    FreeModule(module);
}
int StartXM(imsmodule_t& module) {
    return StartPlayer(module, playerkind::xm);
}
void StopXM() {
    StopPlayer(playerkind::xm);
}
void FreeXM(imsmodule_t& module) {
    FreeModule(module);
}

int32_t Timer() {
    return static_cast<int32_t>(static_cast<uint32_t>(machine::FineCounter() * 3600u / 65536u));
}

void Render(int16_t* out, int frames) {
    if (!out || frames <= 0) return;
    machine::hostaudio::LockAudio();
    if (device.started) {
        MixFrames(out, frames);
    } else {
        std::memset(out, 0, sizeof(int16_t) * static_cast<size_t>(frames) * 2);
    }
    machine::hostaudio::UnlockAudio();
}

}  // namespace ims
