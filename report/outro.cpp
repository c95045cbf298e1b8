#include "report/outro.h"

void PlayOutro() {}
