// The two archive formats written in memory, for fixtures that serve modules as members.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kpaq/paqencoder.h"

namespace testmodules {

using member_t = std::pair<std::string, std::vector<uint8_t>>;

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool all = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && all;
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// "PACK", the directory at the end.
inline std::vector<uint8_t> MakePak(const std::vector<member_t>& members) {
    std::vector<uint8_t> out = {'P', 'A', 'C', 'K'};
    out.resize(12);
    std::vector<uint32_t> offsets;
    for (const auto& [name, data] : members) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    const auto dir = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < members.size(); ++i) {
        char name[56] = {};
        std::strncpy(name, members[i].first.c_str(), sizeof name - 1);
        out.insert(out.end(), name, name + 56);
        Put32(out, offsets[i]);
        Put32(out, static_cast<uint32_t>(members[i].second.size()));
    }
    std::vector<uint8_t> head;
    Put32(head, dir);
    Put32(head, static_cast<uint32_t>(members.size() * 64));
    std::copy(head.begin(), head.end(), out.begin() + 4);
    return out;
}

// "KPAQ"; with compress, every member that the coder can shrink is stored compressed.
inline std::vector<uint8_t> MakePaq(const std::vector<member_t>& members, bool compress = false) {
    std::vector<uint8_t> out = {'K', 'P', 'A', 'Q'};
    Put32(out, static_cast<uint32_t>(members.size()));
    std::vector<std::vector<uint8_t>> stored;
    std::vector<bool> packed;
    for (const auto& [name, data] : members) {
        std::vector<uint8_t> coded;
        const bool shrunk =
            compress && EncodeMember(data.data(), static_cast<int32_t>(data.size()), coded);
        packed.push_back(shrunk);
        stored.push_back(shrunk ? coded : data);
    }
    auto offset = static_cast<uint32_t>(8 + 26 * members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        char entry[13] = {};
        std::strncpy(entry, members[i].first.c_str(), 12);
        out.insert(out.end(), entry, entry + 13);
        out.push_back(packed[i] ? 1 : 0);
        Put32(out, offset);
        Put32(out, static_cast<uint32_t>(stored[i].size()));
        Put32(out, static_cast<uint32_t>(members[i].second.size()));
        offset += static_cast<uint32_t>(stored[i].size());
    }
    for (const auto& data : stored) out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace testmodules
