#pragma once

void InitFont();
void FreeFont();
