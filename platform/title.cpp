/*
 * Keeps the window title as UTF-8: SetTitle converts the program's code page 437 bytes, stores the
 * result and hands it to the host, and Title returns a reference to the stored string.
 */
#include "platform/title.h"

#include <cstdint>

#include "platform/keyboard.h"

namespace machine {
namespace {

std::string title;

// Writes one to three bytes, enough for code points up to FFFFh: E9h becomes C3h A9h.
void PutUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string Cp437ToUtf8(const char* text) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p; ++p) {
        const auto code = static_cast<uint8_t>(*p);
        if (code < 0x20 || code == 0x7F) continue;
        PutUtf8(out, Cp437ToUnicode(code));
    }
    return out;
}

void SetTitle(const char* text) {
    title = Cp437ToUtf8(text);
    host::VideoTitle(title);
}

const std::string& Title() {
    return title;
}

}  // namespace machine
