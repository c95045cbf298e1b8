// Finished pictures in the two formats the show reads, as bytes or written to a file. All
// throw std::runtime_error when the picture cannot be encoded or the file not written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixels.h"

// Uncompressed true colour with alpha: image type 2, 32 bits, rows bottom-up, no ID field.
std::vector<uint8_t> EncodeTGA(const pixels_c& p);
std::vector<uint8_t> EncodeJPEG(const pixels_c& p, int quality);
// Bytes made elsewhere, as they are.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Baseline colour JPEG; alpha is ignored.
void WriteJPEG(const std::string& path, const pixels_c& p, int quality);
