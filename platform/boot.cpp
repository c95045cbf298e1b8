#include "platform/boot.h"

#include "platform/dos.h"
#include "platform/environment.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace machine {

void Boot(int argc, char** argv) {
    ReadEnvironment();
    SetCommandTail(argc, argv);
    host::Boot(argc, argv);
    // The program's clocks count from the host's boot.
    BootPc(0);
}

}  // namespace machine
