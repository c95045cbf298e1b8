// The few pieces of TOML the report folders' manifests are written with.
#pragma once

#include <cstdio>
#include <string>

// A basic string: quotes, backslashes and control characters escaped, line breaks as "\n",
// everything else (UTF-8 included) as it is.
inline std::string TomlString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out + "\"";
}
