/*
 * Translates between a key's enum value, DOS code, script name and browser name through one
 * constant table. Lookups by pckey_t index the table directly, while lookups by name or by DOS
 * code walk it from the front and stop at the first match. Direct indexing holds only while the
 * rows follow the enum's order, which is checked at compile time.
 */
#include "platform/keymap.h"

#include <iterator>

namespace machine {
namespace {

struct keydef_t {
    pckey_t key;
    int dos;
    const char* name;     // in input scripts and recordings
    const char* browser;  // KeyboardEvent.key; null where the page types the key as text
};

// KEY_EXTENDED keeps scan codes apart from characters: F7 is 256 + 65 = 321, while a plain 65 is
// the letter A. A new key needs its row at its enum position.
constexpr keydef_t kKeys[] = {
    {pckey_t::left, KEY_EXTENDED | 75, "left", "ArrowLeft"},
    {pckey_t::right, KEY_EXTENDED | 77, "right", "ArrowRight"},
    {pckey_t::up, KEY_EXTENDED | 72, "up", "ArrowUp"},
    {pckey_t::down, KEY_EXTENDED | 80, "down", "ArrowDown"},
    {pckey_t::home, KEY_EXTENDED | 71, "home", "Home"},
    {pckey_t::end, KEY_EXTENDED | 79, "end", "End"},
    {pckey_t::pgup, KEY_EXTENDED | 73, "pgup", "PageUp"},
    {pckey_t::pgdn, KEY_EXTENDED | 81, "pgdn", "PageDown"},
    {pckey_t::ins, KEY_EXTENDED | 82, "ins", "Insert"},
    {pckey_t::del, KEY_EXTENDED | 83, "del", "Delete"},
    {pckey_t::f1, KEY_EXTENDED | 59, "f1", "F1"},
    {pckey_t::f2, KEY_EXTENDED | 60, "f2", "F2"},
    {pckey_t::f3, KEY_EXTENDED | 61, "f3", "F3"},
    {pckey_t::f4, KEY_EXTENDED | 62, "f4", "F4"},
    {pckey_t::f5, KEY_EXTENDED | 63, "f5", "F5"},
    {pckey_t::f6, KEY_EXTENDED | 64, "f6", "F6"},
    {pckey_t::f7, KEY_EXTENDED | 65, "f7", "F7"},
    {pckey_t::f8, KEY_EXTENDED | 66, "f8", "F8"},
    {pckey_t::f9, KEY_EXTENDED | 67, "f9", "F9"},
    {pckey_t::f10, KEY_EXTENDED | 68, "f10", "F10"},
    {pckey_t::esc, 27, "esc", "Escape"},
    {pckey_t::enter, 13, "enter", "Enter"},
    {pckey_t::backspace, 8, "backspace", "Backspace"},
    {pckey_t::tab, 9, "tab", "Tab"},
    {pckey_t::space, 32, "space", nullptr},
};

constexpr bool InKeyOrder() {
    for (int i = 0; i < static_cast<int>(std::size(kKeys)); ++i) {
        if (static_cast<int>(kKeys[i].key) != i) return false;
    }
    return true;
}
static_assert(InKeyOrder() && std::size(kKeys) == kNamedKeys, "kKeys is indexed by pckey_t");

}  // namespace

int DosKey(pckey_t key) {
    return kKeys[static_cast<int>(key)].dos;
}

// Relies on f1 to f10 being consecutive in the enum: n = 3 gives 10 + 3 - 1 = 12, which is f3. n
// is not checked here; 11 would give esc.
pckey_t FunctionKey(int n) {
    return static_cast<pckey_t>(static_cast<int>(pckey_t::f1) + n - 1);
}

int KeyByName(std::string_view name) {
    for (const auto& k : kKeys) {
        if (name == k.name) return k.dos;
    }
    return -1;
}

const char* KeyName(int dosKey) {
    for (const auto& k : kKeys) {
        if (k.dos == dosKey) return k.name;
    }
    return nullptr;
}

const char* BrowserName(pckey_t key) {
    return kKeys[static_cast<int>(key)].browser;
}

}  // namespace machine
