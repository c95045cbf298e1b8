#include "gfx/font.h"

void InitFont() {}
void FreeFont() {}
