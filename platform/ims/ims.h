// The sound kit: loads S3M, MOD and XM modules from a stream (an ims::reader_c), plays one
// at a time through the host's audio output, offers an overall volume and a fine timer.
// Modules are read with libxmp; mixing runs on the host's audio thread in small blocks, so a
// volume change is heard within a block or two whatever buffer length the settings ask for.
#pragma once

#include <cstdint>

#include "platform/ims/reader.h"

// Start-up settings, thirteen fields in this order. Lengths are in 1/65536 s.
struct soundsettings_t {
    int32_t noSound;        // start without a device; players run unheard
    int32_t setup;          // ask for the set-up screen (the kit has none; ignored)
    int32_t rate;           // samples per second
    int32_t stereo;         // 0 mono, else stereo
    int32_t bits16;         // 0 8-bit output, else 16-bit
    int32_t interpolation;  // 0 nearest sample, else linear
    int32_t amplify;        // percent
    int32_t panning;        // stereo separation in percent
    int32_t reverb;         // not offered; ignored
    int32_t chorus;         // not offered; ignored
    int32_t surround;       // not offered; ignored
    int32_t bufferLength;   // mixing buffer; the kit never queues more than ~23 ms
    int32_t secondLength;   // for polled mixing, which this kit does not need
};
static_assert(sizeof(soundsettings_t) == 13 * 4);

// One entry of a module's sample list: the sample's number in the module and its length in
// bytes (0: no data).
struct imssample_t {
    int32_t number;
    int32_t length;
};

// A loaded module. Callers keep one per player kind in static storage and only pass its
// address; the fields are the kit's.
struct imsmodule_t {
    void* player = nullptr;  // the library's context while a module is loaded
    imssample_t* samples = nullptr;
    int32_t sampleCount = 0;
    int32_t* instrumentSample = nullptr;  // per instrument: index into samples, -1 for none
    int32_t instrumentCount = 0;
};

namespace ims {

void DefaultSettings(soundsettings_t& settings);

// Non-zero when the kit works. Without an audio output it says so once on the console and
// plays silently; it fails only on settings it cannot play at or when the library is
// unusable.
int Init(const soundsettings_t& settings);

// Stops any player, releases the output and the option entry.
void Close();

// Read a module from the start of the stream, which must be readable and seekable; the
// stream stays open. Zero, with the module record empty, for a stream that does not hold a
// complete module of the loader's format. A record that still holds a module is freed
// first.
int LoadS3M(imsmodule_t& module, reader_c& file);
int LoadMOD(imsmodule_t& module, reader_c& file);
int LoadXM(imsmodule_t& module, reader_c& file);
int LoadIT(imsmodule_t& module, reader_c& file);

// Removes the samples without data from the list and renumbers the instruments' entries.
void DropEmptySamples(imsmodule_t& module);

// Makes the listed samples ready for the device. The software mixer plays from the
// module's own memory, so this only checks the list and records how much sample memory
// the device holds (DeviceSampleBytes). Non-zero when the list is valid.
int LoadSamples(const imssample_t* samples, int32_t count);
int64_t DeviceSampleBytes();

// One player per kind: S3M, and MOD/XM. Starting one ends the other. Start gives non-zero
// on success; a player starts at the volume last set through the option entry (silent
// before the first), so a fade-in begins from silence. A volume set right after the start
// (within one mixing block) counts as the starting volume: the first sample is heard at it.
int StartS3M(imsmodule_t& module);
void StopS3M();
void FreeS3M(imsmodule_t& module);
int StartXM(imsmodule_t& module);
void StopXM();
void FreeXM(imsmodule_t& module);

// The device's option entry, set while the kit is started. Option 0 is the overall volume,
// 0 silent to 63 full; the result is non-zero for an option the device knows.
using optionentry_t = int (*)(int channel, int number, int value);
extern optionentry_t option;

// Set while the mixing has to be polled from the main loop; this kit mixes on the audio
// thread, so it stays null.
using idlehook_t = void (*)();
extern idlehook_t idle;

// The fine timer, in units of about 1/65536 s: the interval timer's input clock scaled by
// 3600/65536. Runs from power-on, with or without sound.
int32_t Timer();

// Scales interleaved samples by a 16.16 gain that runs linearly from from (before the
// first frame) to to (at the last frame); every mixed block goes through it.
void RampGain(int16_t* samples, int frames, int channels, int32_t from, int32_t to);

// A host whose output is queued far ahead of playback (the browser's, which pays for every
// buffer it queues) applies the overall volume itself, when the program sets it, and drops
// what it queued when a player starts or stops: else each change would be heard only once
// the queue had played out. gain is the 16.16 gain the kit ramps each block to, jump that
// it takes effect at once (a player just started). Null, the kit's default, has the kit
// apply the volume to every block itself.
struct hostoutput_t {
    void (*gain)(int32_t gain, bool jump);
    void (*restart)();
};
void SetHostOutput(const hostoutput_t* output);

// Mixes frames frames of the running player into out (interleaved 16-bit, at the settings'
// rate and channels) exactly as the device would; for measurements with no device open.
void Render(int16_t* out, int frames);

}  // namespace ims
