#include "platform/datadir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

}  // namespace

std::string ProgramDataFolder() {
    if (const setting_t& forced = Environment().dataDir; forced.set) return forced.value;
    const std::string exe = ExecutableFolder();
    if (!exe.empty() && HoldsArchive(exe)) return exe;
    if (!exe.empty()) {
        const std::string beside = Normal(exe + "/" KW3_DATAROOT_FROM_BINDIR "/kw3report");
        if (HoldsArchive(beside)) return beside;
    }
    if (HoldsArchive(KW3_DATAROOT "/kw3report")) return KW3_DATAROOT "/kw3report";
    return {};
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
    if (HoldsArchive(".")) return;
    const std::string dir = ProgramDataFolder();
    if (dir.empty() || !HoldsArchive(dir)) return;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec) return;
    AnchorPaths(here.string());
    if (::chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "kw3: cannot change into %s: %s\n", dir.c_str(), std::strerror(errno));
    }
}

}  // namespace machine
