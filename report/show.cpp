#include "report/show.h"

void RunShow() {}
