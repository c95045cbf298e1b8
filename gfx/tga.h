// Uncompressed 24- and 32-bit Targa pictures: the cursor, the font, buttons and markers.
#pragma once

#include "gfx/image.h"

class binfile;

// Opens name with OpenAsset and loads it through a 64 KB read buffer. Null on failure,
// which is in the error log.
image_c* LoadTGA(const char* name);
// Loads from a stream positioned at the header and leaves it open after the pixel data.
// A 24-bit picture is keyed on pure black (alpha 0), everything else opaque; a 32-bit
// picture keeps its own alpha.
image_c* LoadTGA(binfile& stream);
