// Input of the PC from the host's devices, from a script (KW3_PLAYBACK) and into a script
// (KW3_RECORD).
//
// A script is text, one event a line; the time is in seconds since the program started,
// '#' starts a comment, blank lines are ignored:
//     1.50 key right        a key by name (platform/keymap): left right up down home end
//                           pgup pgdn ins del f1-f10 esc enter backspace tab space
//     2.00 key 27           or by its decimal DOS code (0-255)
//     3.10 move 320 240     the pointer, in screen pixels
//     3.20 down left        a mouse button (left, right, middle) pressed ...
//     3.25 up left          ... and released
//     9.00 close            the window is closed (the DOS break)
// Events happen in the order of their times (lines with equal times in file order). A
// malformed line is reported on stderr with the file name and line number, and the run
// goes on without it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keymap.h"

namespace machine {

// What the hosts feed into the PC; recorded when KW3_RECORD is set. A key is a DOS code or
// KEY_EXTENDED | scan code (platform/keymap.h).
void InputKey(int key);
void InputMove(int x, int y);
void InputButton(int button, bool down);  // 0 left, 1 right, 2 middle
void InputClose();

// Reads a script; false when the file cannot be read (missing, a folder, larger than
// 64 MB), which is raised as a failure of the run (module KW3_PLAYBACK). Malformed lines
// are reported and left out; their number is returned in *errors when given.
bool LoadInputScript(const char* path, int* errors = nullptr);
// The same for a script held in memory, named name in messages.
int ParseInputScript(const std::string& text, const char* name);

// Takes the script's events that are due at host time now_ns into the PC.
void PlayInputScript(int64_t now_ns);
// True while the script still holds events.
bool InputScriptPending();

// Writes every input event to path from now on, each flushed at once; false when it
// cannot. A write that fails later raises a failure of the run (module KW3_RECORD).
bool StartRecording(const char* path);
void StopRecording();

// Forgets the script and the recording; script times count from start_ns.
void ResetInput(int64_t start_ns);

// The DOS code of a key name ("left", "f3", "27"), or -1.
int ParseKey(const std::string& word);

}  // namespace machine
