// The two archives and OpenAsset. (The foundation's stand-in: no archive is read yet.)
#pragma once

class binfile;

int LoadPakDirectory();
void OpenPaqArchive();
void FreePakDirectory();
void ClosePaqArchive();
binfile* OpenAsset(const char* name);
