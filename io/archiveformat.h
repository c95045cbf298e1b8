// The records of the two archives as they lie on disk, shared by the reader (io/binfpaq.h)
// and the writer (tools/kpaq/archivewriter.h).
//
// KPAQ ("kw3.paq"): a header, the directory right after it, then the members' stored bytes.
// PAK ("kw3.pak"): a header, the members, then the directory the header points to.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/endian.h"

inline constexpr uint8_t PAQ_SIGNATURE[4] = {'K', 'P', 'A', 'Q'};
inline constexpr uint8_t PAK_SIGNATURE[4] = {'P', 'A', 'C', 'K'};
inline constexpr int PAQ_HEADER_SIZE = 8;
inline constexpr int PAQ_NAME = 13;
inline constexpr int PAQ_ENTRY_SIZE = 26;
inline constexpr int PAK_HEADER_SIZE = 12;
inline constexpr int PAK_NAME = 56;
inline constexpr int PAK_ENTRY_SIZE = 64;
inline constexpr uint8_t PAQ_COMPRESSED = 1;

// A name field: as many bytes of name as fit, the rest zero (so a name that fills the
// field has no terminator).
template <int N>
void SetRecordName(char (&field)[N], std::string_view name) {
    std::memset(field, 0, N);
    std::memcpy(field, name.data(), name.size() < N ? name.size() : N);
}

// Little-endian fields are kept as bytes, so the records have their on-disk size and
// no alignment.
struct paqheader_t {
    uint8_t signature[4];
    uint8_t count[4];

    uint32_t Count() const { return GetLE32(count); }
    void SetCount(uint32_t v) { PutLE32(count, v); }
};
static_assert(sizeof(paqheader_t) == PAQ_HEADER_SIZE);

struct paqentry_t {
    char name[PAQ_NAME];
    uint8_t flags;
    uint8_t offset[4];
    uint8_t storedSize[4];
    uint8_t size[4];

    uint32_t Offset() const { return GetLE32(offset); }
    uint32_t StoredSize() const { return GetLE32(storedSize); }
    uint32_t Size() const { return GetLE32(size); }
    void SetName(std::string_view v) { SetRecordName(name, v); }
    void SetOffset(uint32_t v) { PutLE32(offset, v); }
    void SetStoredSize(uint32_t v) { PutLE32(storedSize, v); }
    void SetSize(uint32_t v) { PutLE32(size, v); }
};
static_assert(sizeof(paqentry_t) == PAQ_ENTRY_SIZE);

struct pakheader_t {
    uint8_t signature[4];
    uint8_t directoryOffset[4];
    uint8_t directorySize[4];  // in bytes

    uint32_t DirectoryOffset() const { return GetLE32(directoryOffset); }
    uint32_t DirectorySize() const { return GetLE32(directorySize); }
    void SetDirectoryOffset(uint32_t v) { PutLE32(directoryOffset, v); }
    void SetDirectorySize(uint32_t v) { PutLE32(directorySize, v); }
};
static_assert(sizeof(pakheader_t) == PAK_HEADER_SIZE);

struct pakentry_t {
    char name[PAK_NAME];
    uint8_t offset[4];
    uint8_t length[4];

    uint32_t Offset() const { return GetLE32(offset); }
    uint32_t Length() const { return GetLE32(length); }
    void SetName(std::string_view v) { SetRecordName(name, v); }
    void SetOffset(uint32_t v) { PutLE32(offset, v); }
    void SetLength(uint32_t v) { PutLE32(length, v); }
};
static_assert(sizeof(pakentry_t) == PAK_ENTRY_SIZE);
