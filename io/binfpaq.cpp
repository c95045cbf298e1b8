#include "io/binfpaq.h"

#include "app/errorlog.h"

int paqPresent = 0;

int LoadPakDirectory() { return 0; }

void OpenPaqArchive() {
    paqPresent = 0;
    ReportError(1, "main", "kw3.paq is missing or corrupted!");
}

void FreePakDirectory() {}
void ClosePaqArchive() {}
binfile* OpenAsset(const char*) { return nullptr; }
