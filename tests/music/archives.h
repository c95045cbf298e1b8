// The two archive formats written in memory, for fixtures that serve modules as members.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kpaq/archivewriter.h"
#include "kpaq/paqencoder.h"

namespace testmodules {

using member_t = std::pair<std::string, std::vector<uint8_t>>;

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool all = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && all;
}

// "PACK", the directory at the end. Empty when the writer fails.
inline std::vector<uint8_t> MakePak(const std::vector<member_t>& members) {
    memorysink sink;
    pakwriter writer(sink);
    bool ok = writer.begin();
    for (const auto& [name, data] : members) {
        ok = ok && writer.add(name, static_cast<uint32_t>(data.size())) &&
             writer.append(data.data(), data.size());
    }
    return ok && writer.finish() ? sink.bytes : std::vector<uint8_t>{};
}

// "KPAQ"; with compress, every member that the coder can shrink is stored compressed.
// Empty when the writer fails.
inline std::vector<uint8_t> MakePaq(const std::vector<member_t>& members, bool compress = false) {
    memorysink sink;
    paqwriter writer(sink);
    bool ok = writer.begin(static_cast<uint32_t>(members.size()));
    for (const auto& [name, data] : members) {
        std::vector<uint8_t> coded;
        const bool shrunk =
            compress && EncodeMember(data.data(), static_cast<int32_t>(data.size()), coded);
        const std::vector<uint8_t>& stored = shrunk ? coded : data;
        ok = ok &&
             writer.add(name, shrunk ? PAQ_COMPRESSED : 0, stored.data(),
                        static_cast<uint32_t>(stored.size()), static_cast<uint32_t>(data.size()));
    }
    return ok && writer.finish() ? sink.bytes : std::vector<uint8_t>{};
}

}  // namespace testmodules
