// The command-line rules every tool of the project follows: -h/--help prints the usage on
// standard output, --version the version, "--" ends the options, and any other word that
// starts with "-" is refused, so no file or folder is ever made from a mistyped option.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifndef KW3_VERSION
#define KW3_VERSION "unknown"
#endif

inline constexpr int TOOL_EXIT_USAGE = 2;

struct toolargs_t {
    std::vector<std::string> operands;
    std::vector<std::string> flags;  // those of the tool's own flags that were given
    int status = -1;                 // -1: go on with the operands; otherwise exit with this status
};

// known: the tool's own flags (words such as "--icons"), taken without a value.
inline toolargs_t ParseToolArgs(int argc, char** argv, const char* tool, const char* usage,
                                const std::vector<std::string>& known = {}) {
    toolargs_t args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && (word == "-h" || word == "--help")) {
            std::fputs(usage, stdout);
            args.status = 0;
            return args;
        } else if (options && word == "--version") {
            std::printf("%s %s\n", tool, KW3_VERSION);
            args.status = 0;
            return args;
        } else if (options && std::find(known.begin(), known.end(), word) != known.end()) {
            args.flags.push_back(word);
        } else if (options && !word.empty() && word[0] == '-') {
            std::fprintf(stderr, "%s: unknown option \"%s\" (see %s --help)\n", tool, word.c_str(),
                         tool);
            args.status = TOOL_EXIT_USAGE;
            return args;
        } else {
            args.operands.push_back(word);
        }
    }
    return args;
}

inline bool HasFlag(const toolargs_t& args, const std::string& flag) {
    return std::find(args.flags.begin(), args.flags.end(), flag) != args.flags.end();
}
