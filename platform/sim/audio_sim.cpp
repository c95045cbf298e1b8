#include "platform/sim/audio_sim.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/hostaudio.h"
#include "platform/service.h"
#include "platform/sim/host_sim.h"

namespace machine {
namespace {

constexpr int64_t kBlockFrames = 4096;
constexpr int kBlockSamples = static_cast<int>(kBlockFrames) * sim::audio::kChannels;
// The most the kit asks a device to pull at once; it asks for 256 to 1024 frames.
constexpr int kPullFrames = 8192;

// Silent blocks are kept as null, so a run without sound costs almost no memory.
using block_t = std::unique_ptr<int16_t[]>;
std::deque<block_t> blocks;
int64_t firstBlock = 0;  // block number of blocks.front()
int64_t rendered = 0;
int64_t keepFrames = int64_t{300} * sim::audio::kRate_hz;

hostaudio::audiopull_t puller = nullptr;
int pullFrames = 1024;  // the block the kit asked for when it opened the output
bool locked = false;

std::FILE* wav = nullptr;
std::string wavPath;
bool wavTried = false;
int64_t wavFrames = 0;

constexpr int kFrameBytes = sim::audio::kChannels * 2;
// A RIFF header counts its bytes in 32 bits: about 6 h 45 min of sound.
constexpr int64_t kMaxWavFrames = (int64_t{0xFFFFFFFF} - 36) / kFrameBytes;
// After KW3_SIM_LIMIT the program still shuts down (the music fades, the exit text): the
// limit must leave that much room in the file.
constexpr int64_t kShutdownRoom_s = 300;
constexpr int64_t kMaxCaptureLimit_s = kMaxWavFrames / sim::audio::kRate_hz - kShutdownRoom_s;

void PutLE(uint8_t* at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// False with errno set. Leaves the file position at the end of the data.
bool WriteWavHeader(int64_t frames) {
    const auto dataBytes = static_cast<uint32_t>(frames * kFrameBytes);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    PutLE(h + 4, 36 + dataBytes, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLE(h + 16, 16, 4);
    PutLE(h + 20, 1, 2);
    PutLE(h + 22, sim::audio::kChannels, 2);
    PutLE(h + 24, sim::audio::kRate_hz, 4);
    PutLE(h + 28, sim::audio::kRate_hz * kFrameBytes, 4);
    PutLE(h + 32, kFrameBytes, 2);
    PutLE(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    PutLE(h + 40, dataBytes, 4);
    return std::fseek(wav, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, wav) == sizeof h &&
           std::fseek(wav, 0, SEEK_END) == 0 && std::fflush(wav) == 0;
}

// One message; nothing more is written.
void WavFailed(int err) {
    std::fclose(wav);
    wav = nullptr;
    SurroundingsFailed("KW3_CAPTURE", "writing %s failed: %s", wavPath.c_str(), std::strerror(err));
}

// The header made to count what has been written, and the file closed. False (failure
// raised) when that cannot be written.
bool CloseWav() {
    if (!wav) return true;
    if (!WriteWavHeader(wavFrames)) {
        WavFailed(errno);
        return false;
    }
    const bool closed = std::fclose(wav) == 0;
    const int err = errno;
    wav = nullptr;
    if (!closed) {
        SurroundingsFailed("KW3_CAPTURE", "writing %s failed: %s", wavPath.c_str(),
                           std::strerror(err));
    }
    return closed;
}

// Before the program takes its failure: what has been rendered is on disk and the header
// counts it, so a full disk shows in the log. The end of the run appends what follows
// (nothing, once the sound is closed and the clock stands).
void CompleteWav() {
    if (wav && !WriteWavHeader(wavFrames)) WavFailed(errno);
}

[[maybe_unused]] const bool completed = (AddSurroundingsCompletion(CompleteWav), true);

void OpenCapture() {
    wavTried = true;
    const char* dir = Environment().capture.get();
    if (!dir) return;
    wavPath = std::string(dir) + "/audio.wav";
    // Refused before the run rather than cut short or wrapped at the end of it.
    if (sim::Limit_ns() / 1'000'000'000 > kMaxCaptureLimit_s) {
        SurroundingsFailed("KW3_CAPTURE",
                           "audio.wav holds %lld s of sound: KW3_SIM_LIMIT=%lld must be at most "
                           "%lld",
                           static_cast<long long>(kMaxWavFrames / sim::audio::kRate_hz),
                           static_cast<long long>(sim::Limit_ns() / 1'000'000'000),
                           static_cast<long long>(kMaxCaptureLimit_s));
        return;
    }
    wav = std::fopen(wavPath.c_str(), "wb");
    if (!wav) {
        SurroundingsFailed("KW3_CAPTURE", "cannot write %s: %s", wavPath.c_str(),
                           std::strerror(errno));
        return;
    }
    if (!WriteWavHeader(0)) WavFailed(errno);
}

void Store(const int16_t* samples, int64_t frames) {
    while (frames > 0) {
        const int64_t block = rendered / kBlockFrames;
        const int64_t offset = rendered % kBlockFrames;
        const int64_t n = std::min(frames, kBlockFrames - offset);
        while (firstBlock + static_cast<int64_t>(blocks.size()) <= block) blocks.emplace_back();
        auto& slot = blocks[static_cast<size_t>(block - firstBlock)];
        bool silent = true;
        for (int64_t i = 0; i < n * sim::audio::kChannels && silent; ++i) silent = samples[i] == 0;
        if (!silent && !slot) {
            slot = std::make_unique<int16_t[]>(kBlockSamples);
            std::memset(slot.get(), 0, sizeof(int16_t) * kBlockSamples);
        }
        if (slot) {
            std::memcpy(slot.get() + offset * sim::audio::kChannels, samples,
                        sizeof(int16_t) * static_cast<size_t>(n * sim::audio::kChannels));
        }
        if (wav) {
            // What the header cannot count is not written: the run fails instead.
            const int64_t fit = std::min(n, kMaxWavFrames - wavFrames);
            const auto count = static_cast<size_t>(fit * sim::audio::kChannels);
            if (std::fwrite(samples, sizeof(int16_t), count, wav) != count) {
                WavFailed(errno);
            } else {
                wavFrames += fit;
                if (fit < n && CloseWav()) {
                    SurroundingsFailed(
                        "KW3_CAPTURE", "%s is full: a WAV holds %lld s of sound", wavPath.c_str(),
                        static_cast<long long>(kMaxWavFrames / sim::audio::kRate_hz));
                }
            }
        }
        rendered += n;
        samples += n * sim::audio::kChannels;
        frames -= n;
    }
    const int64_t keepBlocks = keepFrames / kBlockFrames + 2;
    while (static_cast<int64_t>(blocks.size()) > keepBlocks) {
        blocks.pop_front();
        ++firstBlock;
    }
}

void RenderTo(int64_t target) {
    if (!wavTried) OpenCapture();
    // The kit changes its player state inside the lock; it catches up at the next point.
    if (locked) return;
    static int16_t buffer[kPullFrames * sim::audio::kChannels];
    while (rendered < target) {
        if (puller) {
            // As a real card does: whole blocks of the size the kit asked for, each pulled
            // when the one before has begun to play, so the track holds what a listener
            // hears, block boundaries and all.
            puller(reinterpret_cast<uint8_t*>(buffer), pullFrames * 4);
            Store(buffer, pullFrames);
        } else {
            const int64_t n = std::min<int64_t>(target - rendered, kPullFrames);
            std::memset(buffer, 0,
                        sizeof(int16_t) * static_cast<size_t>(n) * sim::audio::kChannels);
            Store(buffer, n);
        }
    }
}

void ServiceHook(int64_t now_ns) {
    RenderTo(sim::audio::FrameAt(now_ns));
}

// The sound card is part of the simulated PC from power-on.
[[maybe_unused]] const bool registered = (AddServiceHook(50, ServiceHook), true);

template <typename Fn>
void ForEachSample(int64_t first, int64_t count, Fn fn) {
    if (first < 0) count += first, first = 0;
    for (int64_t f = first; f < first + count && f < rendered; ++f) {
        const int64_t block = f / kBlockFrames;
        const int16_t* data = nullptr;
        if (block >= firstBlock) data = blocks[static_cast<size_t>(block - firstBlock)].get();
        for (int c = 0; c < sim::audio::kChannels; ++c) {
            fn(data ? data[(f % kBlockFrames) * sim::audio::kChannels + c] : int16_t{0});
        }
    }
}

}  // namespace

namespace hostaudio {

// The simulated card has one format; the kit's defaults ask for exactly that.
bool OpenAudio(int rate_hz, int channels, int bits, int frames, audiopull_t pull) {
    CloseAudio();
    if (!pull || rate_hz != sim::audio::kRate_hz || channels != sim::audio::kChannels || bits != 16)
        return false;
    RenderTo(sim::audio::FrameAt(sim::Now_ns()));
    pullFrames = frames > 0 && frames <= kPullFrames ? frames : 1024;
    puller = pull;
    return true;
}

void CloseAudio() {
    if (puller) RenderTo(sim::audio::FrameAt(sim::Now_ns()));
    puller = nullptr;
}

void LockAudio() {
    locked = true;
}
void UnlockAudio() {
    locked = false;
}

}  // namespace hostaudio

namespace sim::audio {

int64_t FramesRendered() {
    return rendered;
}

int64_t FrameAt(int64_t ns) {
    return static_cast<int64_t>(static_cast<__int128>(ns) * kRate_hz / 1'000'000'000);
}

void Catch() {
    RenderTo(FrameAt(sim::Now_ns()));
}

int Peak(int64_t first, int64_t count) {
    int peak = 0;
    ForEachSample(first, count, [&](int16_t s) { peak = std::max(peak, std::abs(int{s})); });
    return peak;
}

double Rms(int64_t first, int64_t count) {
    double sum = 0;
    int64_t n = 0;
    ForEachSample(first, count, [&](int16_t s) {
        sum += static_cast<double>(s) * s;
        ++n;
    });
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

std::vector<int16_t> Copy(int64_t first, int64_t count) {
    std::vector<int16_t> out;
    ForEachSample(first, count, [&](int16_t s) { out.push_back(s); });
    return out;
}

void SetKeep(int64_t frames) {
    keepFrames = frames > 0 ? frames : 0;
}

void Finish() {
    Catch();
    // The log has been printed by now; a failure here can only be said here.
    if (!CloseWav()) {
        char module[32];
        char message[256];
        if (TakeSurroundingsFailure(module, sizeof module, message, sizeof message))
            std::fprintf(stderr, "kw3sim: %s: %s\n", module, message);
    }
}

}  // namespace sim::audio
}  // namespace machine
