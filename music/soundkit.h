// Everything the music control reaches outside itself: the sound kit's operations, the
// asset opener and the clock, in one table so that a test can stand in for all of them
// and see each call the fades make.
#pragma once

#include <cstdint>

#include "platform/machine.h"

class binfile;

struct soundkit_t {
    void (*defaultSettings)(soundsettings_t& settings);
    int (*init)(const soundsettings_t& settings);
    void (*close)();
    int (*loadS3M)(imsmodule_t& module, binfile& file);
    int (*loadMOD)(imsmodule_t& module, binfile& file);
    int (*loadXM)(imsmodule_t& module, binfile& file);
    int (*loadIT)(imsmodule_t& module, binfile& file);
    void (*dropEmptySamples)(imsmodule_t& module);
    int (*loadSamples)(const imssample_t* samples, int32_t count);
    int (*startS3M)(imsmodule_t& module);
    void (*stopS3M)();
    void (*freeS3M)(imsmodule_t& module);
    int (*startXM)(imsmodule_t& module);
    void (*stopXM)();
    void (*freeXM)(imsmodule_t& module);
    ims::optionentry_t* option;  // where the kit keeps its option entry once started
    binfile* (*openAsset)(const char* name);
    int32_t (*getTime)();
};

// The real kit, OpenAsset and GetTime.
extern const soundkit_t imsSoundKit;

// What the music control calls; a test may point it at its own table.
extern const soundkit_t* soundKit;

// The two module records, one per player kind.
extern imsmodule_t s3mModule;
extern imsmodule_t xmModule;
