// Frames as pictures: the frame buffer of any mode turned into 24-bit RGB the way a monitor
// shows it, and written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hostvideo.h"

namespace machine {

// width x height x 3 bytes, red, green, blue. 5- and 6-bit channels are widened by
// repeating their top bits, so full intensity stays full (31 -> 255). An 8-bit mode shows
// its index as grey: no palette is ever set.
void FrameToRgb(const displaystate_t& display, std::vector<uint8_t>& rgb);

// False (with a message on stderr) when the file cannot be written.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height);

}  // namespace machine
