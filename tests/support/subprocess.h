// Runs one of our programs as a user would: in a directory of the test's choosing, with
// extra environment, capturing what it prints.
#pragma once

#include <string>

struct runresult_t {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs program with the arguments (already joined by blanks) in directory dir (created if
// needed); env is a list of NAME=VALUE words put in front of the command.
runresult_t RunProgram(const std::string& program, const std::string& args,
                       const std::string& dir, const std::string& env = "");

// A fresh empty directory under the system's temporary folder.
std::string MakeTempDir(const std::string& tag);
