// The four songs of the show, composed here and written in the format their file names
// promise.
#pragma once

#include <string>

#include "module.h"

enum songformat_t { SONG_S3M, SONG_MOD, SONG_XM, SONG_IT };

struct song_t {
    const char* file;
    songformat_t format;
    module_t (*compose)();
    // Every volume of the song is scaled by this: the songs' loudness is matched with it.
    double level;
};

extern const song_t songTable[4];

// Composes the song and writes it; throws std::runtime_error on failure.
void WriteModule(const std::string& path, const song_t& song);
