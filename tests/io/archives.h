// Archive images built in memory for the tests, and a scratch directory to run in.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kpaq/paqencoder.h"
#include "support/testdir.h"

namespace fixture {

inline void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

struct kpaqmember_t {
    std::string name;
    std::vector<uint8_t> content;
    bool compress = true;       // use the encoder when it makes the member smaller
    int64_t sizeOverride = -1;  // a size field that differs from the content
};

// KPAQ: header, directory, then the members in order.
inline std::vector<uint8_t> Kpaq(const std::vector<kpaqmember_t>& members) {
    std::vector<uint8_t> v(8 + 26 * members.size(), 0);
    std::copy_n("KPAQ", 4, v.begin());
    Put32(v, 4, static_cast<uint32_t>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        const kpaqmember_t& m = members[i];
        std::vector<uint8_t> coded;
        const bool packed =
            m.compress &&
            EncodeMember(m.content.data(), static_cast<int32_t>(m.content.size()), coded);
        const std::vector<uint8_t>& stored = packed ? coded : m.content;
        const size_t e = 8 + 26 * i;
        std::copy_n(m.name.data(), std::min<size_t>(m.name.size(), 13), v.begin() + e);
        v[e + 13] = packed ? 1 : 0;
        Put32(v, e + 14, static_cast<uint32_t>(v.size()));
        Put32(v, e + 18, static_cast<uint32_t>(stored.size()));
        Put32(v, e + 22,
              static_cast<uint32_t>(m.sizeOverride >= 0 ? m.sizeOverride : m.content.size()));
        v.insert(v.end(), stored.begin(), stored.end());
    }
    return v;
}

// A KPAQ archive of one entry whose stored bytes are given as they are.
inline std::vector<uint8_t> KpaqRaw(const std::string& name, uint8_t flags,
                                    const std::vector<uint8_t>& stored, uint32_t size) {
    std::vector<uint8_t> v(8 + 26, 0);
    std::copy_n("KPAQ", 4, v.begin());
    Put32(v, 4, 1);
    std::copy_n(name.data(), std::min<size_t>(name.size(), 13), v.begin() + 8);
    v[8 + 13] = flags;
    Put32(v, 8 + 14, 34);
    Put32(v, 8 + 18, static_cast<uint32_t>(stored.size()));
    Put32(v, 8 + 22, size);
    v.insert(v.end(), stored.begin(), stored.end());
    return v;
}

struct pakmember_t {
    std::string name;
    std::vector<uint8_t> content;
};

// PAK: header, the members, then the directory.
inline std::vector<uint8_t> Pak(const std::vector<pakmember_t>& members) {
    std::vector<uint8_t> v(12, 0);
    std::copy_n("PACK", 4, v.begin());
    std::vector<uint8_t> dir;
    for (const pakmember_t& m : members) {
        std::vector<uint8_t> e(64, 0);
        std::copy_n(m.name.data(), std::min<size_t>(m.name.size(), 55), e.begin());
        Put32(e, 56, static_cast<uint32_t>(v.size()));
        Put32(e, 60, static_cast<uint32_t>(m.content.size()));
        dir.insert(dir.end(), e.begin(), e.end());
        v.insert(v.end(), m.content.begin(), m.content.end());
    }
    Put32(v, 4, static_cast<uint32_t>(v.size()));
    Put32(v, 8, static_cast<uint32_t>(dir.size()));
    v.insert(v.end(), dir.begin(), dir.end());
    return v;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::vector<uint8_t> v;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return v;
    uint8_t chunk[65536];
    for (size_t r; (r = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        v.insert(v.end(), chunk, chunk + r);
    std::fclose(f);
    return v;
}

// The machine opens files relative to the current directory, so tests that stage files
// run inside a folder of their own and return to where they were afterwards.
struct scratchdir_t : testdir_t {
    scratchdir_t() : testdir_t(ENTER) {}
};

}  // namespace fixture
