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

}  // namespace machine
