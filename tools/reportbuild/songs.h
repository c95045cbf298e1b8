// A report's modules: the format each one is in, read from its bytes, and whether the
// player loads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class songformat_t { MOD, S3M, XM, IT };

// The extension the show's archive gives the format: "MOD", "S3M", "XM", "IT".
const char* SongExtension(songformat_t format);

// Finds the format from the module's content (never its name) and loads it with the
// player's library. False with a reason when the library does not take it, or takes it
// as a format the show does not play.
bool IdentifySong(const std::vector<uint8_t>& bytes, songformat_t& format, std::string& error);
