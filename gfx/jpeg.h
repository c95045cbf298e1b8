// JPEG pictures (photographs, the background, intro and gag pictures), decoded by libjpeg
// from a binfile.
#pragma once

#include "gfx/image.h"

class binfile;
struct jpeg_common_struct;
struct jpeg_decompress_struct;

// Pictures whose 32-bit image would take more than this are refused before decoding.
inline constexpr int64_t JPEG_MAX_PICTURE_BYTES = 64 * 1024 * 1024;

// Opens name with OpenAsset and decodes it through a 64 KB read buffer.
image_c* LoadJPG(const char* name);
// Decodes from a stream positioned at the JPEG data, then closes the stream whether the
// decode succeeded or not. Every pixel of the picture is opaque. Library messages go to
// the error log; a failed decode gives null, a damaged one the picture as far as it goes.
image_c* LoadJPG(binfile& stream);

// Installs a data source that reads the stream in 4096-byte pieces.
void jpeg_binfile_src(jpeg_decompress_struct* cinfo, binfile* stream);
// The error manager's output_message and error_exit.
void JpegLogMessage(jpeg_common_struct* cinfo);
[[noreturn]] void JpegErrorExit(jpeg_common_struct* cinfo);
