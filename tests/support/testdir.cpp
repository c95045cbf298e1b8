#include "support/testdir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/subprocess.h"

namespace {

// The test's name, with what a file name should not hold made plain.
std::string TestTag() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = test ? std::string(test->test_suite_name()) + "." + test->name() : "test";
    for (char& c : tag) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (!plain) c = '_';
    }
    return tag.substr(0, 80);
}

}  // namespace

testdir_t::testdir_t(enter_t how) {
    path_ = MakeTempDir(TestTag());
    if (path_.empty()) {
        ADD_FAILURE() << "cannot make a folder under " << std::filesystem::temp_directory_path();
        return;
    }
    if (how == ENTER) {
        char here[4096];
        if (!getcwd(here, sizeof here) || chdir(path_.c_str()) != 0) {
            ADD_FAILURE() << "cannot enter " << path_;
            return;
        }
        home_ = here;
    }
}

testdir_t::~testdir_t() {
    if (!home_.empty() && chdir(home_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << home_;
    RemoveTestFolder(path_);
}

void RemoveTestFolder(const std::string& path) {
    if (path.empty()) return;
    // A run that ends inside the test unwinds it with an exception, which the framework
    // records as the failure only once the unwinding is done.
    if (testing::Test::HasFailure() || std::uncaught_exceptions() > 0) {
        std::printf("[   KEPT   ] the failed test's folder: %s\n", path.c_str());
        std::fflush(stdout);
        return;
    }
    // KW3_KEEP_TEST_FOLDERS=1 keeps a passing test's folder too, to look at what it made.
    if (const char* keep = std::getenv("KW3_KEEP_TEST_FOLDERS"); keep && *keep && *keep != '0') {
        std::printf("[   KEPT   ] the test's folder: %s\n", path.c_str());
        std::fflush(stdout);
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool CopyShowArchives(const std::string& dir) {
    const std::filesystem::path build = KW3_BINARY_DIR;
    const char* const names[] = {"kw3.pak", "kw3.paq"};
    for (const char* name : names) {
        if (!std::filesystem::exists(build / name)) return false;
    }
    for (const char* name : names) {
        std::filesystem::copy_file(build / name, std::filesystem::path(dir) / name);
    }
    return true;
}
