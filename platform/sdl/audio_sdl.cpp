// The SDL host's audio output: SDL's default device, fed by SDL's audio callback.
#include <SDL.h>

#include "platform/hostaudio.h"

namespace machine::hostaudio {
namespace {

SDL_AudioDeviceID device = 0;
audiopull_t puller = nullptr;

void SDLCALL Callback(void*, Uint8* stream, int len) {
    puller(stream, len);
}

}  // namespace

bool OpenAudio(int rate_hz, int channels, int bits, int frames, audiopull_t pull) {
    CloseAudio();
    if (!pull || rate_hz <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = rate_hz;
    want.format = bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(frames > 0 && frames <= 8192 ? frames : 1024);
    want.callback = Callback;
    puller = pull;
    // SDL converts when the device differs, so the kit always sees the format it asked for.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        puller = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void CloseAudio() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    puller = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void LockAudio() {
    if (device != 0) SDL_LockAudioDevice(device);
}

void UnlockAudio() {
    if (device != 0) SDL_UnlockAudioDevice(device);
}

}  // namespace machine::hostaudio
