// The program's entry: processor, blend tables, command line and sound kit, then the
// start-up chain, which ends in Shutdown.
#include "app/startup.h"
#include "base/errorlog.h"
#include "base/options.h"
#include "gfx/blend.h"
#include "music/music.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    machine::Boot(argc, argv);
    machine::SetBreakHandler(BreakHandler);

    DetectCPU();
    InitBlendTables();
    ParseCommandLine();
    InitSound();  // runs even after a fatal command line
    if (MaxErrorLevel() >= ERR_FAILURE) {
        ReportError(ERR_NOTE, "main", "aborting!");
        Shutdown();
    }
    StartUp();
}
