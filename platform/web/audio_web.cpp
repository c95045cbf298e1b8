// The browser host's audio output over Web Audio. The page has one thread, so the kit's
// pull callback runs at service points: when the page's queue of scheduled buffers runs
// low, the host mixes enough to fill it again (site/kw3page.js). Every buffer costs the
// browser work of its own, so the queue reaches far ahead and is filled seldom, in long
// buffers; the sound still follows the program at once, because the page applies the
// overall volume at the moment the program sets it and drops the queued rest of a song
// that stops (ims::SetHostOutput). Before the visitor's first click or key the page may
// not play sound; the song then runs on unheard, in step with the clock, as it would on a
// PC whose speakers are off.
#include "platform/web/audio_web.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/hostaudio.h"
#include "platform/ims/ims.h"

namespace machine {
namespace {

hostaudio::audiopull_t puller = nullptr;
int channels = 0, bits = 0, blockFrames = 1024;
std::vector<uint8_t> mix;  // the blocks of one visit, given to the page as one buffer
bool pulling = false;

EM_JS(int, kw3_audio_open, (int rate_hz, int channels),
      { return Module.kw3host.audioOpen(rate_hz, channels); });
EM_JS(int, kw3_audio_due, (), { return Module.kw3host.audioDue(); });
// Interleaved samples: 16-bit signed or 8-bit unsigned.
EM_JS(void, kw3_audio_push, (const uint8_t* samples, int frames, int channels, int bits), {
    const count = frames * channels;
    Module.kw3host.audioPush(bits == 16 ? HEAP16.subarray(samples >> 1, (samples >> 1) + count)
                                        : HEAPU8.subarray(samples, samples + count),
                             frames, bits);
});
EM_JS(void, kw3_audio_close, (), { Module.kw3host.audioClose(); });
EM_JS(void, kw3_audio_gain, (double gain, int jump), { Module.kw3host.audioGain(gain, jump); });
EM_JS(void, kw3_audio_restart, (), { Module.kw3host.audioRestart(); });

void HostGain(int32_t gain, bool jump) {
    kw3_audio_gain(gain / 65536.0, jump ? 1 : 0);
}
void HostRestart() {
    kw3_audio_restart();
}
const ims::hostoutput_t kHostOutput{HostGain, HostRestart};

}  // namespace

namespace hostaudio {

bool OpenAudio(int rate_hz, int ch, int b, int frames, audiopull_t pull) {
    CloseAudio();
    if (!pull || rate_hz <= 0 || (ch != 1 && ch != 2) || (b != 8 && b != 16)) return false;
    if (!kw3_audio_open(rate_hz, ch)) return false;
    ims::SetHostOutput(&kHostOutput);
    puller = pull;
    channels = ch;
    bits = b;
    blockFrames = frames > 0 && frames <= 8192 ? frames : 1024;

    return true;
}

void CloseAudio() {
    if (!puller) return;
    puller = nullptr;
    ims::SetHostOutput(nullptr);
    kw3_audio_close();
}

// The pull runs on the program's own flow, never beside it: nothing to lock.
void LockAudio() {}
void UnlockAudio() {}

}  // namespace hostaudio

namespace webhost {

// Whole blocks of the kit's size, all that is due in one buffer: each buffer costs the
// page a node and a task of its audio thread, whatever its length.
void FeedAudio() {
    if (!puller || pulling) return;
    const int due = kw3_audio_due();
    if (due <= 0) return;
    pulling = true;
    const size_t blockBytes = static_cast<size_t>(blockFrames) * channels * (bits / 8);
    const int blocks = (due + blockFrames - 1) / blockFrames;
    mix.resize(blockBytes * static_cast<size_t>(blocks));
    int mixed = 0;
    while (mixed < blocks && puller) {
        puller(mix.data() + blockBytes * static_cast<size_t>(mixed), static_cast<int>(blockBytes));
        ++mixed;
    }
    if (mixed > 0) kw3_audio_push(mix.data(), mixed * blockFrames, channels, bits);
    pulling = false;
}

void ShutdownAudio() {
    hostaudio::CloseAudio();
}

}  // namespace webhost
}  // namespace machine
