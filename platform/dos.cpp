#include "platform/dos.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/service.h"

namespace machine {
namespace {

char commandTail[kCommandTailMax + 1] = {};
int commandTailLength = 0;
exithook_t exitHook = nullptr;

}  // namespace

void Boot(int argc, char** argv) {
    // Arguments joined by single blanks, cut at the DOS-sized limit.
    commandTailLength = 0;
    for (int i = 1; i < argc && commandTailLength < kCommandTailMax; ++i) {
        if (i > 1) commandTail[commandTailLength++] = ' ';
        for (const char* p = argv[i]; *p && commandTailLength < kCommandTailMax; ++p) {
            commandTail[commandTailLength++] = *p;
        }
    }
    commandTail[commandTailLength] = 0;
    host::Boot(argc, argv);
}

int CommandTail(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const int n = commandTailLength < size - 1 ? commandTailLength : size - 1;
    std::memcpy(buffer, commandTail, static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

void SetExitHook(exithook_t hook) { exitHook = hook; }

void Exit(int status) {
    if (exitHook) exitHook(status);
    std::fflush(stdout);
    host::Quit();
    std::exit(status);
}

}  // namespace machine
