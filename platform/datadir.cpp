#include "platform/datadir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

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

bool HoldsArchive(const std::string& dir) {
    return Exists(dir + "/kw3.pak") || Exists(dir + "/kw3.paq");
}

std::string ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string Normal(const std::string& path) {
    return fs::path(path).lexically_normal().string();
}

// The folders StartInDataFolder looked in for the archives, the start folder first.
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

void StartInDataFolder() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    searched.assign(1, ec ? std::string(".") : here.string());
    if (HoldsArchive(".")) return;
    for (const std::string& folder : DataFolderCandidates()) {
        if (std::find(searched.begin(), searched.end(), folder) == searched.end())
            searched.push_back(folder);
    }
    const std::string dir = ProgramDataFolder();
    if (dir.empty() || !HoldsArchive(dir) || ec) return;
    AnchorPaths(here.string());
    if (::chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "kw3: cannot change into %s: %s\n", dir.c_str(), std::strerror(errno));
    }
}

}  // namespace machine
