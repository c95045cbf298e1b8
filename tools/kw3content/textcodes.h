// The texts of the show's tables are code page 437, the font's character set; a report's
// manifest is UTF-8.
#pragma once

#include <string>

// Every byte of a code page 437 text as its character, in UTF-8; bytes below 0x80 stay
// as they are.
std::string Cp437ToUtf8(const std::string& text);
std::string U32ToUtf8(const std::u32string& text);
