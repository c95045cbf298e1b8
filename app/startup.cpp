#include "app/startup.h"

#include <new>

#include "app/exittext.h"
#include "base/errorlog.h"
#include "base/options.h"
#include "base/random.h"
#include "base/timebase.h"
#include "gfx/blend.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/tga.h"
#include "gfx/vesa.h"
#include "input/eventmanager.h"
#include "input/mouse.h"
#include "io/binfpaq.h"
#include "music/music.h"
#include "platform/machine.h"
#include "report/intro.h"
#include "report/reportfile.h"
#include "report/show.h"

int32_t startupStage = 0;

namespace {

bool shuttingDown = false;

[[noreturn]] void StopWith(const char* note) {
    ReportError(ERR_NOTE, "main", "%s", note);
    Shutdown();
}

}  // namespace

void BreakHandler() {
    // A break that arrives while the run is already ending changes nothing.
    if (!shuttingDown) Shutdown();
}

void StartUp() {
    FreeFont();  // the font picture pointer starts out null

    const bool pakLoaded = LoadPakDirectory() != 0;
    if (!pakLoaded) ReportError(ERR_WARNING, "main", "kw3.pak is missing or corrupted!");
    OpenPaqArchive();
    // Where a missing archive was looked for, so the user knows where to put it.
    if (!pakLoaded || paqPresent != 1) {
        for (int i = 0; const char* folder = machine::ArchiveFolderSearched(i); ++i)
            ReportError(ERR_NOTE, "main", "archives looked for in %s", folder);
    }

    startupStage = 1;
    vesa = new (std::nothrow) vesa_c;
    startupStage = 2;
    if (MaxErrorLevel() >= ERR_FAILURE) StopWith("vesa_c init failed!");

    static const int depths[] = {32, 16, 15};
    bool modeSet = false;
    for (const int depth : depths) {
        if (forcedBpp != -1 && forcedBpp != depth) continue;
        if (vesa && vesa->SetMode(640, 480, depth)) {
            modeSet = true;
            break;
        }
        switch (depth) {
            case 32: ReportError(ERR_WARNING, "main", "SetMode %dx%dx32 failed!", 640, 480); break;
            case 16: ReportError(ERR_WARNING, "main", "SetMode %dx%dx16 failed!", 640, 480); break;
            default: ReportError(ERR_WARNING, "main", "SetMode %dx%dx15 failed!", 640, 480); break;
        }
    }
    if (!modeSet) {
        ReportError(ERR_FATAL, "main", "no usable mode found!");
        Shutdown();
    }

    cursorBuffer = new (std::nothrow) uint8_t[CURSOR_BUFFER_SIZE];

    mouse = new (std::nothrow) mouse_c;
    if (MaxErrorLevel() >= ERR_FAILURE) StopWith("mouse init failed!");

    cursorImage = LoadTGA("mouse.tga");
    if (MaxErrorLevel() >= ERR_FAILURE) StopWith("mouse tga load failed!");

    InitFont();
    if (MaxErrorLevel() >= ERR_FAILURE) StopWith("font init failed!");

    eventManager = new (std::nothrow) eventmanager_c;
    if (!eventManager) {
        ReportError(ERR_FAILURE, "main", "event manager creation failed!");
        Shutdown();
    }

    if (mouse) {
        if (cursorImage) {
            mouse->SetCursor(reinterpret_cast<const uint32_t*>(cursorImage->pixels),
                             cursorImage->width, cursorImage->height, 0, 0);
        }
        mouse->SetPosition(0, 0);
        mouse->SetEventManager(eventManager);
    }

    // A built report brings its own tables. Looked for only now that the archives have
    // served the pointer and the font: a lookup that finds nothing leaves the log as it was.
    // Its one failure, a damaged report, is the entry itself.
    if (!LoadReport()) Shutdown();

    PlayIntro();
    RunShow();

    delete cursorImage;
    cursorImage = nullptr;
    FreeFont();
    Shutdown();
}

void Shutdown() {
    shuttingDown = true;
    FreeBlendTables();
    if (startupStage == 2 && vesa) {
        delete vesa;
        vesa = nullptr;
    }
    if (mouse) {
        delete mouse;
        mouse = nullptr;
    }
    FreePakDirectory();
    ClosePaqArchive();

    machine::realregs_t regs;
    regs.eax = 0x0003;
    machine::Int10(regs);

    SeedRandom(static_cast<uint32_t>(GetTime()));
    CloseSound();
    // A capture or recording that could not be written ended the run; it is a failure of
    // this run like any other. What the captures still hold is written out first.
    machine::CompleteSurroundings();
    char module[ERRORLOG_MODULE];
    char message[ERRORLOG_MESSAGE];
    if (machine::TakeSurroundingsFailure(module, sizeof module, message, sizeof message))
        ReportError(ERR_FAILURE, module, "%s", message);
    if (machine::TakeOutOfMemory(module, sizeof module))
        ReportError(ERR_FATAL, module, "out of memory");
    PrintErrorLog();
    PrintExitText();
    machine::Exit(MaxErrorLevel());
}
