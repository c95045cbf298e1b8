// The keys that reach the program as control codes or as 0 and a scan code, by name: one
// table for the hosts' key events, the input scripts and the recordings.
#pragma once

#include <cstdint>
#include <string_view>

namespace machine {

// A key as the hosts deliver it: a DOS code 0-255, or KEY_EXTENDED | scan code for a key
// that arrives as 0 followed by its scan code.
inline constexpr int KEY_EXTENDED = 0x100;

// The named keys. The hosts type printable characters as text; space has a name only for
// the scripts.
// clang-format off
enum class pckey_t : uint8_t {
    left, right, up, down, home, end, pgup, pgdn, ins, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10,
    esc, enter, backspace, tab, space,
};
// clang-format on
inline constexpr int kNamedKeys = static_cast<int>(pckey_t::space) + 1;

// The key's DOS code, or KEY_EXTENDED | its scan code.
int DosKey(pckey_t key);

// Function key n (1-10).
pckey_t FunctionKey(int n);

// The DOS key of a script's key name ("left", "f3", "esc"), or -1.
int KeyByName(std::string_view name);

// The script's name of a DOS key, or null for a key without one.
const char* KeyName(int dosKey);

// The browser's name of a key, its KeyboardEvent.key value ("ArrowLeft", "F3", "Escape"), or
// null for space, which the page types as text.
const char* BrowserName(pckey_t key);

}  // namespace machine
