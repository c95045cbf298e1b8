// Writing finished pictures in the two formats the show reads. Both throw
// std::runtime_error when the file cannot be written.
#pragma once

#include <string>

#include "pixels.h"

// Uncompressed true colour with alpha: image type 2, 32 bits, rows bottom-up, no ID field.
void WriteTGA(const std::string& path, const pixels_c& p);
// Baseline colour JPEG; alpha is ignored.
void WriteJPEG(const std::string& path, const pixels_c& p, int quality);
