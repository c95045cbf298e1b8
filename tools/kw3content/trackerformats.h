// The module formats the show plays. Each throws std::runtime_error when the song
// does not fit the format (too many channels, a note out of range).
#pragma once

#include <cstdint>
#include <vector>

#include "module.h"

std::vector<uint8_t> EncodeS3M(const module_t& m);
// ProTracker "M.K.": four channels, 31 samples, notes 36 to 71.
std::vector<uint8_t> EncodeMOD(const module_t& m);
std::vector<uint8_t> EncodeXM(const module_t& m);
// Impulse Tracker 2.14, one instrument a sample.
std::vector<uint8_t> EncodeIT(const module_t& m);
