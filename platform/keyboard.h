// The keyboard buffer between the host's key events and DOS console input.
#pragma once

#include <cstdint>

namespace machine {

// Host side: appends one DOS code. A full buffer drops the key, as the BIOS does.
void PushKey(uint8_t code);

// An extended key: 0 and its scan code, stored together or, in a buffer without room for
// both, not at all (a lone 0 would make the program take the next key as a scan code).
void PushExtendedKey(uint8_t scanCode);

// The code page 437 byte of a Unicode character, or -1 when the code page has none. The
// hosts type printable characters with it (the degree sign is 248).
int UnicodeToCp437(uint32_t codePoint);
// The Unicode character of a code page 437 byte; bytes below 80h are ASCII.
uint32_t Cp437ToUnicode(uint8_t code);

// Bytes waiting in the buffer.
int KeysBuffered();

// DOS side: the oldest waiting byte, taken out of the buffer, or -1 when it is empty.
int TakeKey();

// Drops every waiting key (used when the PC is reset between tests).
void ClearKeys();

}  // namespace machine
