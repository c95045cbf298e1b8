// A part of the surroundings that cannot do what the user asked of it (a capture folder
// or file, a frame stream, a recording): the run must not end as if all were well. The
// failure raises the DOS break, so the program ends its normal way, and the program puts
// it into its log as a failure, whose level becomes the exit status.
#pragma once

namespace machine {

// Keeps the first failure (module, e.g. "KW3_CAPTURE", and the printf-style message) and
// raises the break. Any thread may call it.
void SurroundingsFailed(const char* module, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The failure kept, if any, copied into the buffers and forgotten. False when none.
bool TakeSurroundingsFailure(char* module, int moduleSize, char* message, int messageSize);

// Writers that keep bytes back until the end of the run (the frames still queued, the
// simulated card's audio.wav) register what writes them out. The program's shutdown calls
// CompleteSurroundings before it takes the failure, so a file that cannot be completed
// fails the run like any other write. The files stay open; what comes after is still
// written at the end.
void AddSurroundingsCompletion(void (*complete)());
void CompleteSurroundings();

// Memory ran out (module names where, e.g. "main" or "KW3_CAPTURE"): the run cannot go on.
// Gives the emergency reserve back, so the shutdown has room to print its log, keeps the
// first such report and raises the break; the program puts it into its log as a fatal
// entry, "out of memory", and its exit status becomes 3. Any thread may call it.
void OutOfMemory(const char* module);
// Whether memory ran out in this run (the report not yet taken).
bool MemoryRanOut();
// The module of the out-of-memory report, if any, copied into the buffer and forgotten.
bool TakeOutOfMemory(char* module, int moduleSize);

// What the shutdown is given back when memory runs out. Kept from boot on.
void KeepMemoryReserve();

}  // namespace machine
