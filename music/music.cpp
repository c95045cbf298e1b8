#include "music/music.h"

void InitSound() {}
void CloseSound() {}
