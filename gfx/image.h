#pragma once

#include <cstdint>

class surface_c {
public:
    virtual ~surface_c() = default;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bpp = 0;
    int32_t bytesPerPixel = 0;
    uint8_t* pixels = nullptr;
};

class image_c : public surface_c {};
