// Switching the PC on: what the program's entry calls before its first instruction.
#pragma once

#include <exception>

namespace machine {

// The environment and the command tail, then the host (its window system, its clock), then
// the PC's devices and surroundings on top of it. From here on, memory running out anywhere
// on the program's thread (an exception nobody catches) ends the run the program's own way:
// the fatal "out of memory" in its log, its shutdown, exit status 3.
void Boot(int argc, char** argv);

// Whether the error is the system refusing memory: std::bad_alloc, or a thread that could
// not start for want of room.
bool LackOfMemory(std::exception_ptr error);

}  // namespace machine
