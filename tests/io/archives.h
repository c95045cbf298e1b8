// Archive images built in memory for the tests, and a scratch directory to run in.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kpaq/archivewriter.h"
#include "kpaq/paqencoder.h"
#include "support/testdir.h"

namespace fixture {

struct kpaqmember_t {
    std::string name;
    std::vector<uint8_t> content;
    bool compress = true;       // use the encoder when it makes the member smaller
    int64_t sizeOverride = -1;  // a size field that differs from the content
};

// KPAQ: header, directory, then the members in order.
inline std::vector<uint8_t> Kpaq(const std::vector<kpaqmember_t>& members) {
    memorysink sink;
    paqwriter writer(sink);
    writer.begin(static_cast<uint32_t>(members.size()));
    for (const kpaqmember_t& m : members) {
        std::vector<uint8_t> coded;
        const bool packed =
            m.compress &&
            EncodeMember(m.content.data(), static_cast<int32_t>(m.content.size()), coded);
        const std::vector<uint8_t>& stored = packed ? coded : m.content;
        writer.add(m.name, packed ? PAQ_COMPRESSED : 0, stored.data(),
                   static_cast<uint32_t>(stored.size()),
                   static_cast<uint32_t>(m.sizeOverride >= 0 ? m.sizeOverride : m.content.size()));
    }
    EXPECT_TRUE(writer.finish());
    return sink.bytes;
}

// A KPAQ archive of one entry whose stored bytes are given as they are.
inline std::vector<uint8_t> KpaqRaw(const std::string& name, uint8_t flags,
                                    const std::vector<uint8_t>& stored, uint32_t size) {
    memorysink sink;
    paqwriter writer(sink);
    writer.begin(1);
    writer.add(name, flags, stored.data(), static_cast<uint32_t>(stored.size()), size);
    EXPECT_TRUE(writer.finish());
    return sink.bytes;
}

struct pakmember_t {
    std::string name;
    std::vector<uint8_t> content;
};

// PAK: header, the members, then the directory.
inline std::vector<uint8_t> Pak(const std::vector<pakmember_t>& members) {
    memorysink sink;
    pakwriter writer(sink);
    writer.begin();
    for (const pakmember_t& m : members) {
        writer.add(m.name, static_cast<uint32_t>(m.content.size()));
        writer.append(m.content.data(), m.content.size());
    }
    EXPECT_TRUE(writer.finish());
    return sink.bytes;
}

// A record of an archive image, changed in place: damage the tests stage on a good archive.
template <typename T, typename F>
void EditRecord(std::vector<uint8_t>& image, size_t at, F&& edit) {
    ASSERT_LE(at + sizeof(T), image.size());
    T record;
    std::memcpy(&record, image.data() + at, sizeof record);
    edit(record);
    std::memcpy(image.data() + at, &record, sizeof record);
}

template <typename F>
void EditPaqHeader(std::vector<uint8_t>& image, F&& edit) {
    EditRecord<paqheader_t>(image, 0, edit);
}

template <typename F>
void EditPaqEntry(std::vector<uint8_t>& image, size_t index, F&& edit) {
    EditRecord<paqentry_t>(image, PAQ_HEADER_SIZE + index * sizeof(paqentry_t), edit);
}

template <typename F>
void EditPakHeader(std::vector<uint8_t>& image, F&& edit) {
    EditRecord<pakheader_t>(image, 0, edit);
}

// Entry index of the directory the header points to.
template <typename F>
void EditPakEntry(std::vector<uint8_t>& image, size_t index, F&& edit) {
    pakheader_t header;
    std::memcpy(&header, image.data(), sizeof header);
    EditRecord<pakentry_t>(image, header.DirectoryOffset() + index * sizeof(pakentry_t), edit);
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
