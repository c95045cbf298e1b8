#include "report/gag.h"

void GagScreen() {}
