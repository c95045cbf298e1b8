// Little-endian fields, as the PC and its file formats lay them out: read and written a byte
// at a time, so neither the host's byte order nor the field's alignment matters.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Any byte type will do: uint8_t, char (a file read into a string), std::byte.
template <typename T>
concept byte_t = sizeof(T) == 1;

template <byte_t B>
constexpr uint16_t GetLE16(const B* p) {
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}

template <byte_t B>
constexpr uint32_t GetLE32(const B* p) {
    return uint32_t{GetLE16(p)} | uint32_t{GetLE16(p + 2)} << 16;
}

// One load where the host is little-endian: the KPAQ decoder tops up its bit buffer with it.
// Not a template, so that the decoder's loop compiles as it was tuned (bench/io_kpaq.cpp).
inline uint64_t GetLE64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

constexpr void PutLE16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr void PutLE32(uint8_t* p, uint32_t v) {
    PutLE16(p, v);
    PutLE16(p + 2, v >> 16);
}

constexpr void PutLE64(uint8_t* p, uint64_t v) {
    PutLE32(p, static_cast<uint32_t>(v));
    PutLE32(p + 4, static_cast<uint32_t>(v >> 32));
}
