// The command line and the processor check.
#pragma once

#include <cstdint>

extern int32_t forcedBpp;      // -1: no depth forced
extern int32_t noSound;        // option "nosound"
extern uint8_t cpuVendor;      // 0 Intel, 1 AMD, 2 other or unknown
extern int32_t posingSeconds;  // seconds without input before the show steps on

void DetectCPU();
void ParseCommandLine();
char* NormalizeSpaces(char* text);

// The walk over an already normalised command tail. Returns the offset at which reading
// ended: the end of the text, or where a fatal option stopped it.
int ParseOptionText(const char* text);

// Back to the defaults (tests only; the program parses once).
void ResetOptions();
