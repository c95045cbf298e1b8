// The show's pictures as named files, encoded as the show reads them: the generator writes
// them into its folder and the report builder packs them, so both give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screens.h"

class fontface_c;

struct asset_t {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The pictures that carry words: "bg.jpg", "vorn.jpg", "in1.jpg", then "b1.tga", "b1g.tga"
// up to the last chapter's. Throws toowide_c (lettering.h) for a word that does not fit.
std::vector<asset_t> WordPictures(fontface_c& bold, fontface_c& regular, const screenwords_t& words,
                                  const std::vector<std::u32string>& chapters);

// Every picture that carries none of the report's words: the gag frames, the arrow and exit
// buttons, the markers, the gag button, the cursor and the font sheet.
std::vector<asset_t> FixedPictures(fontface_c& bold, fontface_c& regular);
