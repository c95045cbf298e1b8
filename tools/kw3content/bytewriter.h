// A growing byte buffer with the fixed-width fields of the module formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/endian.h"

class bytewriter_c {
  public:
    void U8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(unsigned v) {
        bytes.resize(bytes.size() + 2);
        PutU16(bytes.size() - 2, v);
    }
    void U32(uint32_t v) {
        bytes.resize(bytes.size() + 4);
        PutU32(bytes.size() - 4, v);
    }
    void U16BE(unsigned v) {
        U8((v >> 8) & 0xFF);
        U8(v & 0xFF);
    }
    // Exactly n bytes: the text cut or padded with pad.
    void Text(const std::string& s, size_t n, uint8_t pad = 0) {
        for (size_t i = 0; i < n; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : pad);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    // Pads with zeros to a multiple of n bytes.
    void Align(size_t n) {
        while (bytes.size() % n != 0) U8(0);
    }
    void PutU16(size_t at, unsigned v) { PutLE16(&bytes[at], v); }
    void PutU32(size_t at, uint32_t v) { PutLE32(&bytes[at], v); }
    size_t Size() const { return bytes.size(); }

    std::vector<uint8_t> bytes;
};
