#include "gfx/tga.h"

image_c* LoadTGA(const char*) {
    return nullptr;
}
