// Switching the PC on: what the program's entry calls before its first instruction.
#pragma once

namespace machine {

// The environment and the command tail, then the host (its window system, its clock), then
// the PC's devices and surroundings on top of it.
void Boot(int argc, char** argv);

}  // namespace machine
