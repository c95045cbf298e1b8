// The loaders look for files by name in the current folder. A harness runs each input in a
// folder of its own and is back where the fuzzer started before the input ends, so corpus
// and artifact paths given relative to that place keep working, and nothing stays behind.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class inputdir_t {
  public:
    // With files false the folder is removed as soon as it is entered: nothing can be found
    // in it and nothing can be made there. With files true it takes the input's files and
    // goes, with them, when the input ends.
    explicit inputdir_t(bool files) : files_(files) {
        home_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        path_ = (std::filesystem::temp_directory_path() / "kw3-fuzz-XXXXXX").string();
        if (home_ < 0 || !mkdtemp(path_.data()) || chdir(path_.c_str()) != 0) std::abort();
        if (!files_ && rmdir(path_.c_str()) != 0) std::abort();
    }
    ~inputdir_t() {
        if (fchdir(home_) != 0) std::abort();
        ::close(home_);
        std::error_code ignored;
        if (files_) std::filesystem::remove_all(path_, ignored);
    }
    inputdir_t(const inputdir_t&) = delete;
    inputdir_t& operator=(const inputdir_t&) = delete;

  private:
    bool files_;
    int home_ = -1;
    std::string path_;
};
