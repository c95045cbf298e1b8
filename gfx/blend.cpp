#include "gfx/blend.h"

void InitBlendTables() {}
void FreeBlendTables() {}
