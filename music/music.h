#pragma once

void InitSound();
void CloseSound();
