#include "platform/dos.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/failure.h"
#include "platform/host.h"
#include "platform/inputscript.h"
#include "platform/keyboard.h"
#include "platform/service.h"

namespace machine {
namespace {

char commandTail[kCommandTailMax + 1] = {};
int commandTailLength = 0;
exithook_t exitHook = nullptr;
breakhandler_t breakHandler = nullptr;

}  // namespace

void SetCommandTail(int argc, char** argv) {
    // Arguments joined by single blanks, cut at the DOS-sized limit.
    commandTailLength = 0;
    for (int i = 1; i < argc && commandTailLength < kCommandTailMax; ++i) {
        if (i > 1) commandTail[commandTailLength++] = ' ';
        for (const char* p = argv[i]; *p && commandTailLength < kCommandTailMax; ++p) {
            commandTail[commandTailLength++] = *p;
        }
    }
    commandTail[commandTailLength] = 0;
}

int CommandTail(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const int n = commandTailLength < size - 1 ? commandTailLength : size - 1;
    std::memcpy(buffer, commandTail, static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

void SetExitHook(exithook_t hook) {
    exitHook = hook;
}

void Exit(int status) {
    if (exitHook) exitHook(status);
    std::fflush(stdout);
    StopRecording();
    host::Quit();
    std::exit(status);
}

void SetBreakHandler(breakhandler_t handler) {
    breakHandler = handler;
}

void Int23() {
    if (breakHandler) {
        breakHandler();
    } else {
        // DOS's own break ends with status 0; a run whose memory ran out has failed.
        Exit(MemoryRanOut() ? 3 : 0);
    }
}

int KeyWaiting() {
    ServicePoint();
    return KeysBuffered() > 0 ? 0xFF : 0;
}

int ReadKey() {
    for (;;) {
        ServicePoint();
        if (const int code = TakeKey(); code >= 0) return code;
        // Nobody can ever press a key (a script that has ended): end the run as a user
        // would, instead of waiting for ever.
        if (!host::Idle()) RaiseBreak();
    }
}

}  // namespace machine
