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
bool wavTried = false;
int64_t wavFrames = 0;

void PutLE(std::FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

void WriteWavHeader(uint32_t dataBytes) {
    std::fseek(wav, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, wav);
    PutLE(wav, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, wav);
    PutLE(wav, 16, 4);
    PutLE(wav, 1, 2);
    PutLE(wav, sim::audio::kChannels, 2);
    PutLE(wav, sim::audio::kRate_hz, 4);
    PutLE(wav, sim::audio::kRate_hz * sim::audio::kChannels * 2, 4);
    PutLE(wav, sim::audio::kChannels * 2, 2);
    PutLE(wav, 16, 2);
    std::fwrite("data", 1, 4, wav);
    PutLE(wav, dataBytes, 4);
}

void OpenCapture() {
    wavTried = true;
    const char* dir = Environment().capture.get();
    if (!dir) return;
    const std::string path = std::string(dir) + "/audio.wav";
    wav = std::fopen(path.c_str(), "wb");
    if (!wav) {
        SurroundingsFailed("KW3_CAPTURE", "cannot write %s: %s", path.c_str(),
                           std::strerror(errno));
        return;
    }
    WriteWavHeader(0);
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
            std::fwrite(samples, sizeof(int16_t), static_cast<size_t>(n * sim::audio::kChannels),
                        wav);
            wavFrames += n;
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
    if (!wav) return;
    WriteWavHeader(static_cast<uint32_t>(wavFrames * kChannels * 2));
    std::fclose(wav);
    wav = nullptr;
}

}  // namespace sim::audio
}  // namespace machine
