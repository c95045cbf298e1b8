// A working directory of the test's own with plain files and the two archives in it, so
// that OpenAsset finds modules as the show does.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io/binfpaq.h"
#include "support/subprocess.h"

namespace testmodules {

using member_t = std::pair<std::string, std::vector<uint8_t>>;

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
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

// "KPAQ" with every member stored as it is.
inline std::vector<uint8_t> MakePaq(const std::vector<member_t>& members) {
    std::vector<uint8_t> out = {'K', 'P', 'A', 'Q'};
    Put32(out, static_cast<uint32_t>(members.size()));
    auto offset = static_cast<uint32_t>(8 + 26 * members.size());
    for (const auto& [name, data] : members) {
        char entry[13] = {};
        std::strncpy(entry, name.c_str(), 12);
        out.insert(out.end(), entry, entry + 13);
        out.push_back(0);
        Put32(out, offset);
        Put32(out, static_cast<uint32_t>(data.size()));
        Put32(out, static_cast<uint32_t>(data.size()));
        offset += static_cast<uint32_t>(data.size());
    }
    for (const auto& member : members) out.insert(out.end(), member.second.begin(), member.second.end());
    return out;
}

// Enters a fresh directory holding the given files and archives and opens the archives;
// leaves and closes them again.
class assetdir_t {
  public:
    assetdir_t(const std::vector<member_t>& plain, const std::vector<member_t>& pak,
               const std::vector<member_t>& paq) {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here)) previous = here;
        dir = MakeTempDir("music");
        for (const auto& [name, data] : plain) WriteFile(dir + "/" + name, data);
        if (!pak.empty()) WriteFile(dir + "/kw3.pak", MakePak(pak));
        if (!paq.empty()) WriteFile(dir + "/kw3.paq", MakePaq(paq));
        if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
        LoadPakDirectory();
        OpenPaqArchive();
    }
    ~assetdir_t() {
        FreePakDirectory();
        ClosePaqArchive();
        if (!previous.empty() && chdir(previous.c_str()) != 0) ADD_FAILURE() << "cannot leave " << dir;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;

  private:
    std::string previous;
};

}  // namespace testmodules
