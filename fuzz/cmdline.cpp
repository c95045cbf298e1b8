// The command tail: any bytes, up to the tail's limit, must parse without reading past the
// text, and leave every option in its range of meaning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/errorlog.h"
#include "base/options.h"
#include "platform/dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char text[machine::kCommandTailMax + 1];
    const size_t n = size < machine::kCommandTailMax ? size : machine::kCommandTailMax;
    std::memcpy(text, data, n);
    text[n] = 0;

    ResetOptions();
    ResetErrorLog();
    NormalizeSpaces(text);
    const size_t length = std::strlen(text);
    const int stop = ParseOptionText(text);
    if (stop < 0 || static_cast<size_t>(stop) > length) std::abort();
    if (text[0] == ' ' || (length > 0 && text[length - 1] == ' ')) std::abort();
    if (std::strstr(text, "  ")) std::abort();
    for (int i = 0; i < ErrorLogCount(); ++i) {
        const errorlevel_t level = ErrorLogEntry(i).level;
        if (level != ERR_NOTE && level != ERR_FATAL) std::abort();
        // Reading stops at the first fatal entry.
        if (level == ERR_FATAL && i != ErrorLogCount() - 1) std::abort();
    }
    return 0;
}
