/*
 * Runs a program through the shell with its output sent to two files in the working folder, which
 * are read back and then deleted.
 */
#include "support/subprocess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string MakeTempDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("kw3-" + tag + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

runresult_t RunProgram(const std::string& program, const std::string& args, const std::string& dir,
                       const std::string& env) {
    std::filesystem::create_directories(dir);
    const std::string out = dir + "/.stdout";
    const std::string err = dir + "/.stderr";
    // args and env stay unquoted so that the shell splits them into words.
    const std::string command = "cd '" + dir + "' && env " + env + " '" + program + "' " + args +
                                " >'" + out + "' 2>'" + err + "' </dev/null";
    runresult_t r;
    const int raw = std::system(command.c_str());
    // This is the shell's exit status; -1 stays when system fails or a signal ends the shell.
    if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    r.out = Slurp(out);
    r.err = Slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}
