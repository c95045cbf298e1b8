// Where the program's own files are when the user starts it somewhere else. A DOS launcher
// changed into the program's folder before starting it; the emulated DOS does the same
// where the current folder holds neither archive, so an installed show runs from any folder.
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

// The folders the archives were looked for in at start: the start folder, then (where it
// held neither archive) each data folder tried. Null past the last.
const char* ArchiveFolderSearched(int index);

// Changes into ProgramDataFolder() unless the current folder holds kw3.pak or kw3.paq.
// The surroundings' file names (capture, scripts; platform/environment.h) are made absolute
// first, so they still name the files the user meant.
void StartInDataFolder();

}  // namespace machine
