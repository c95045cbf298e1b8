#pragma once

#include "gfx/image.h"

image_c* LoadTGA(const char* name);
