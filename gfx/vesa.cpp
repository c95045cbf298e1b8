#include "gfx/vesa.h"

vesa_c::vesa_c() = default;
vesa_c::~vesa_c() = default;
int vesa_c::SetMode(int, int, int) {
    return 1;
}
