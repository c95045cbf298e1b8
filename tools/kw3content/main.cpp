// kw3content OUTDIR: writes every asset of the default show into OUTDIR, the same bytes on
// every run; kw3content --icons OUTDIR writes the program's icon set, --report and
// --example a report folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "assets.h"
#include "common/toolargs.h"
#include "fontface.h"
#include "icon.h"
#include "imagefile.h"
#include "photos.h"
#include "reportfolder.h"
#include "screens.h"
#include "songs.h"
#include "uipics.h"

namespace {

const char* const USAGE =
    "usage: kw3content OUTDIR\n"
    "       kw3content --icons OUTDIR\n"
    "       kw3content --report OUTDIR\n"
    "       kw3content --example OUTDIR\n"
    "\n"
    "Writes every asset of the default show (photographs, pictures, font, music) into\n"
    "OUTDIR, the same bytes on every run; the build packs them into kw3.pak and kw3.paq.\n"
    "With --icons, writes the program's icon instead, one PNG for each size, as\n"
    "OUTDIR/hicolor/NxN/apps/kw3report.png.\n"
    "With --report, writes the default show as a report folder (report.toml, photos/,\n"
    "music/) that `kw3pack build` turns back into archives; with --example, the small\n"
    "example report of examples/coast.\n"
    "Exit status: 0 success, 1 a file could not be written, 2 bad usage.\n";

// Builds one folder per entry of KW3_ICON_SIZES; a size of 48 would go to hicolor/48x48/apps.
// create_directories accepts folders that are already there, so a repeated run gets past this
// step.
void WriteIcons(const std::filesystem::path& dir) {
    for (int size : KW3_ICON_SIZES) {
        const std::string n = std::to_string(size);
        const std::filesystem::path apps = dir / "hicolor" / (n + "x" + n) / "apps";
        std::filesystem::create_directories(apps);
        WritePNG((apps / "kw3report.png").string(), AppIcon(size));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const toolargs_t args =
        ParseToolArgs(argc, argv, "kw3content", USAGE, {"--icons", "--report", "--example"});
    // A status of zero or more ends the run with that exit code; only a negative one means there
    // is work to do.
    if (args.status >= 0) return args.status;
    // With an empty path, dir / name would be the bare name, relative to the working directory, so
    // an empty operand is a usage error too.
    if (args.operands.size() != 1 || args.operands[0].empty()) {
        std::fputs(USAGE, stderr);
        return TOOL_EXIT_USAGE;
    }
    try {
        std::filesystem::path dir(args.operands[0]);
        // The sum counts the flags given: they exclude one another, and two or more stop the run
        // before anything is written.
        if (HasFlag(args, "--icons") + HasFlag(args, "--report") + HasFlag(args, "--example") > 1) {
            std::fputs(USAGE, stderr);
            return TOOL_EXIT_USAGE;
        }
        if (HasFlag(args, "--icons")) {
            WriteIcons(dir);
            return 0;
        }
        if (HasFlag(args, "--report")) {
            WriteDefaultReport(dir.string());
            return 0;
        }
        if (HasFlag(args, "--example")) {
            WriteExampleReport(dir.string());
            return 0;
        }
        // The folder must exist before the first file is opened in it; missing parents are created
        // too.
        std::filesystem::create_directories(dir);
        auto at = [&](const char* name) { return (dir / name).string(); };

        // One index picks both the file name and the painting, so picture i is stored under the
        // name in row i.
        for (int i = 0; i < KW3_PHOTO_COUNT; ++i)
            WriteJPEG(at(photoTable[i].file), PaintPhoto(i), 85);

        // Loaded once here, after the flag branches, and used by both picture makers below.
        fontface_c regular(KW3_FONT_REGULAR), bold(KW3_FONT_BOLD);
        const std::vector<std::u32string> chapters(std::begin(chapterNames),
                                                   std::end(chapterNames));
        for (const asset_t& a : WordPictures(bold, regular, DefaultScreenWords(), chapters))
            WriteFile(at(a.name.c_str()), a.bytes);
        for (const asset_t& a : FixedPictures(bold, regular))
            WriteFile(at(a.name.c_str()), a.bytes);

        for (const song_t& s : songTable) WriteModule(at(s.file), s);
    } catch (const std::exception& e) {
        // A std::exception from any of the steps above ends here as status 1; files written before
        // it stay in OUTDIR.
        std::fprintf(stderr, "kw3content: %s\n", e.what());
        return 1;
    }
    return 0;
}
