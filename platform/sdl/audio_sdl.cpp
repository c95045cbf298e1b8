// The SDL host's audio output: SDL's default device, fed by SDL's audio callback.
#include <SDL.h>
#include <dlfcn.h>

#include "platform/hostaudio.h"
#include "platform/sdl/video_sdl.h"

namespace machine::hostaudio {
namespace {

SDL_AudioDeviceID device = 0;
audiopull_t puller = nullptr;

void SDLCALL Callback(void*, Uint8* stream, int len) {
    puller(stream, len);
}

// libasound reports each step of a failed open on stderr ("ALSA lib pcm.c:...: Unknown
// PCM default", eight lines on a machine without a sound card) before SDL gives up; the
// sound kit then says it once in its own words. SDL opens the library by name, so the
// handler set here on the same library is the one its backend uses.
void Silent(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept for the run
    if (!alsa) return;
    using handler_t = void (*)(const char*, int, const char*, int, const char*, ...);
    using set_t = int (*)(handler_t);
    if (void* set = ::dlsym(alsa, "snd_lib_error_set_handler")) {
        reinterpret_cast<set_t>(set)(Silent);
    }
}

}  // namespace

bool OpenAudio(int rate_hz, int channels, int bits, int frames, audiopull_t pull) {
    CloseAudio();
    if (!pull || rate_hz <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return false;
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        sdlhost::EndIfOutOfMemory("SDL");
        return false;
    }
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
        sdlhost::EndIfOutOfMemory("SDL");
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
