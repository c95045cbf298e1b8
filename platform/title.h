// The window's title. The program names it in code page 437, the character set of all its
// texts; the host shows it as UTF-8 where it has a window to show it on.
#pragma once

#include <string>

namespace machine {

// Null or "" gives the window back the host's own name.
void SetTitle(const char* text);

// The title as UTF-8; empty while the program has set none.
const std::string& Title();

// Code page 437 bytes as UTF-8. Control bytes (below 20h, 7Fh) are left out: the font
// draws none of them and a title bar should not see them either.
std::string Cp437ToUtf8(const char* text);

}  // namespace machine

namespace machine::host {

// The title changed (utf8 empty: the host's own name). A host without a window ignores it.
void VideoTitle(const std::string& utf8);

}  // namespace machine::host
