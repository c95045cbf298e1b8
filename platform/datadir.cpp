#include "platform/datadir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/dosfiles.h"
#include "platform/environment.h"

// The installed data root (share/) as configured, and the same seen from the installed
// executable's folder, so a relocated installation finds its own files first.
#ifndef KW3_DATAROOT
#define KW3_DATAROOT "/usr/local/share"
#endif
#ifndef KW3_DATAROOT_FROM_BINDIR
#define KW3_DATAROOT_FROM_BINDIR "../share"
#endif

namespace machine {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// As the program opens them: in any case, and only a regular file counts.
bool HoldsArchive(const std::string& dir) {
    return DosFileReadable((dir + "/kw3.pak").c_str()) ||
           DosFileReadable((dir + "/kw3.paq").c_str());
}

// A KW3_DATADIR the user named but that cannot serve: said once, at start, and the show
// goes on with the current folder alone.
void CheckNamedFolder(const std::string& dir) {
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) {
        std::fprintf(stderr, "kw3: KW3_DATADIR: cannot read the folder %s: %s\n", dir.c_str(),
                     std::strerror(errno));
        return;
    }
    ::closedir(folder);
}

std::string ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string Normal(const std::string& path) {
    return fs::path(path).lexically_normal().string();
}

// The folders UseDataFolder looked in for the archives, the start folder first.
std::vector<std::string> searched;

}  // namespace

// The folders that may hold the show's archives, in the order they are tried.
std::vector<std::string> DataFolderCandidates() {
    if (const setting_t& forced = Environment().dataDir; forced.set) {
        return forced.value.empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{forced.value};
    }
    std::vector<std::string> folders;
    const std::string exe = ExecutableFolder();
    if (!exe.empty()) {
        folders.push_back(exe);
        folders.push_back(Normal(exe + "/" KW3_DATAROOT_FROM_BINDIR "/kw3report"));
    }
    folders.push_back(KW3_DATAROOT "/kw3report");
    return folders;
}

std::string ProgramDataFolder() {
    if (const setting_t& forced = Environment().dataDir; forced.set) return forced.value;
    for (const std::string& folder : DataFolderCandidates()) {
        if (HoldsArchive(folder)) return folder;
    }
    return {};
}

const char* ArchiveFolderSearched(int index) {
    return index >= 0 && index < static_cast<int>(searched.size())
               ? searched[static_cast<size_t>(index)].c_str()
               : nullptr;
}

std::string ProgramIconFile() {
    const std::string icon = "icons/hicolor/64x64/apps/kw3report.png";
    const std::string exe = ExecutableFolder();
    if (!exe.empty()) {
        for (const std::string& candidate :
             {exe + "/" + icon, Normal(exe + "/" KW3_DATAROOT_FROM_BINDIR "/" + icon)}) {
            if (Exists(candidate)) return candidate;
        }
    }
    const std::string installed = KW3_DATAROOT "/" + icon;
    return Exists(installed) ? installed : std::string();
}

void UseDataFolder() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    searched.assign(1, ec ? std::string(".") : here.string());
    if (const setting_t& forced = Environment().dataDir; forced.set && !forced.value.empty())
        CheckNamedFolder(forced.value);
    for (const std::string& folder : DataFolderCandidates()) {
        if (std::find(searched.begin(), searched.end(), folder) == searched.end())
            searched.push_back(folder);
    }
    std::string dir = ProgramDataFolder();
    // The current folder is looked in first anyway.
    if (!ec && !dir.empty() && fs::equivalent(dir, here, ec)) dir.clear();
    // A folder with an archive of its own is a show of its own: its archives' members beat
    // the data folder's plain files, which then stand in only for a missing archive.
    if (HoldsArchive("."))
        SetFallbackFolder(dir, {"kw3.pak", "kw3.paq"});
    else
        SetFallbackFolder(dir);
}

}  // namespace machine
