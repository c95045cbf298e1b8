// The slide photographs of the default show: one procedural picture per slide, named and
// ordered as the show's slide table has them.
#pragma once

#include "pixels.h"

constexpr int KW3_PHOTO_COUNT = 65;
constexpr int KW3_PHOTO_WIDTH = 440;
constexpr int KW3_PHOTO_HEIGHT = 310;

struct photo_t {
    const char* file;
    int chapter;
    int scene;
    int variant;
    // What the picture shows, for whoever writes the slide's heading and caption.
    const char* description;
};

extern const photo_t photoTable[KW3_PHOTO_COUNT];

// Slide index 0 to 64; the same index gives the same picture on every run.
pixels_c PaintPhoto(int index);
