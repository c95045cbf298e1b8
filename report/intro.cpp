#include "report/intro.h"

void PlayIntro() {}
