#pragma once

void InitBlendTables();
void FreeBlendTables();
