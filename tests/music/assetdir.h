// A working directory of the test's own with plain files and the two archives in it, so
// that OpenAsset finds modules as the show does.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "io/binfpaq.h"
#include "music/archives.h"
#include "support/subprocess.h"
#include "support/testdir.h"

namespace testmodules {

// Enters a fresh directory holding the given files and archives and opens the archives;
// leaves and closes them again.
class assetdir_t {
  public:
    assetdir_t(const std::vector<member_t>& plain, const std::vector<member_t>& pak,
               const std::vector<member_t>& paq) {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here)) previous = here;
        dir = MakeTempDir("music");
        bool written = true;
        for (const auto& [name, data] : plain) written &= WriteFile(dir + "/" + name, data);
        if (!pak.empty()) written &= WriteFile(dir + "/kw3.pak", MakePak(pak));
        if (!paq.empty()) written &= WriteFile(dir + "/kw3.paq", MakePaq(paq, true));
        if (!written) ADD_FAILURE() << "cannot write into " << dir;
        if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
        LoadPakDirectory();
        OpenPaqArchive();
    }
    ~assetdir_t() {
        FreePakDirectory();
        ClosePaqArchive();
        if (!previous.empty() && chdir(previous.c_str()) != 0)
            ADD_FAILURE() << "cannot leave " << dir;
        RemoveTestFolder(dir);
    }
    std::string dir;

  private:
    std::string previous;
};

}  // namespace testmodules
