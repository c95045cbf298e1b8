// The texts of the show's tables are code page 437, the font's character set; a report's
// manifest is UTF-8.
#pragma once

#include <cstdint>
#include <string>

// Every byte of a code page 437 text as its character, in UTF-8; bytes below 0x80 stay
// as they are.
std::string Cp437ToUtf8(const std::string& text);
std::string U32ToUtf8(const std::u32string& text);
void AppendUtf8(std::string& out, char32_t c);

// The character of a code page 437 byte from 0x80 up.
char32_t Cp437High(uint8_t byte);
