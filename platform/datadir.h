// Where the program's own files are when the user starts it somewhere else. A DOS launcher
// changed into the program's folder before starting it; the emulated DOS, file by file,
// reads from that folder what the current folder lacks, so an installed show runs from any
// folder and a file beside the user still wins.
#pragma once

#include <string>

namespace machine {

// The folder with the show's archives: KW3_DATADIR when it is set (empty: none), else the
// executable's own folder when it holds an archive (a build tree), else the installed data
// folder (share/kw3report beside the executable's bin/, then the configured one). Empty
// when none of them holds an archive.
std::string ProgramDataFolder();

// The window icon: the build tree's painted icon, else the installed one. Empty if none.
std::string ProgramIconFile();

// The folders the archives were looked for in at start: the start folder, then each data
// folder tried. Null past the last.
const char* ArchiveFolderSearched(int index);

// Makes ProgramDataFolder() the fallback of the files the program reads: a file the current
// folder lacks, a plain file or an archive, is read from there; where the current folder
// holds an archive of its own, only a missing archive is. Says so on the
// console's error stream when KW3_DATADIR names no folder that can be read.
void UseDataFolder();

}  // namespace machine
