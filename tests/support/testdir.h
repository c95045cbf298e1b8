// A folder of the running test's own under the system temporary folder: a unique name that
// carries the test's, so that two checkouts testing at once never share a file and a
// leftover never fails a later run. It goes, with everything in it, with the object, unless
// the test has failed by then: a failed test's folder stays, its path printed, so that its
// captures and output can be looked at. When entered, the process works inside it meanwhile
// and returns where it was.
#pragma once

#include <string>

class testdir_t {
  public:
    enum enter_t { STAY, ENTER };
    explicit testdir_t(enter_t how = STAY);
    ~testdir_t();
    testdir_t(const testdir_t&) = delete;
    testdir_t& operator=(const testdir_t&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    std::string home_;
};

// Removes a test's folder made some other way (MakeTempDir), with the same exception: once
// the running test has failed, the folder stays and its path is printed.
void RemoveTestFolder(const std::string& path);

// Copies the default show's archives, as this build made them, into dir; false, with
// nothing copied, when the build has not made them.
bool CopyShowArchives(const std::string& dir);
