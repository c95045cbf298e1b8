// The loaders look for files by name in the current folder. A harness runs each input in a
// folder of its own and is back where the fuzzer started before the input ends, so corpus
// and artifact paths given relative to that place keep working, and nothing stays behind.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// A crash, a timeout or running out of memory is written out while the input's folder is
// the current one; the fuzzer's artifact prefix (by default "./") is made absolute first,
// from LLVMFuzzerInitialize, so that the artifact lands where the fuzzer was started.
inline void ArtifactsWhereTheFuzzerStarted(int* argc, char*** argv) {
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    const std::string here = std::filesystem::current_path().string() + "/";
    const char* flag = "-artifact_prefix=";
    const size_t flagLength = std::strlen(flag);
    bool given = false;
    words.assign(*argv, *argv + *argc);
    for (std::string& word : words) {
        if (word.compare(0, flagLength, flag) != 0) continue;
        given = true;
        if (word.size() > flagLength && word[flagLength] != '/') {
            word = flag + here + word.substr(flagLength);
        }
    }
    if (!given) words.push_back(flag + here);
    pointers.clear();
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(words.size());
    *argv = pointers.data();
}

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
    // Removes the folder and what it holds while it stays the current one: files opened
    // from it stay readable, and an input that ends the process leaves nothing behind.
    void Vanish() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        files_ = false;
    }
    inputdir_t(const inputdir_t&) = delete;
    inputdir_t& operator=(const inputdir_t&) = delete;

  private:
    bool files_;
    int home_ = -1;
    std::string path_;
};
