// kw3content OUTDIR: writes every asset of the default show into OUTDIR, the same bytes on
// every run; kw3content --icons OUTDIR writes the program's icon set, --report and
// --example a report folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "common/toolargs.h"
#include "fontface.h"
#include "fontsheet.h"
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
    if (args.status >= 0) return args.status;
    if (args.operands.size() != 1 || args.operands[0].empty()) {
        std::fputs(USAGE, stderr);
        return TOOL_EXIT_USAGE;
    }
    try {
        std::filesystem::path dir(args.operands[0]);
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
        std::filesystem::create_directories(dir);
        auto at = [&](const char* name) { return (dir / name).string(); };

        for (int i = 0; i < KW3_PHOTO_COUNT; ++i)
            WriteJPEG(at(photoTable[i].file), PaintPhoto(i), 85);

        fontface_c regular(KW3_FONT_REGULAR), bold(KW3_FONT_BOLD);
        WriteJPEG(at("bg.jpg"), Background(bold, regular), 90);
        WriteJPEG(at("vorn.jpg"), IntroTitle(bold, regular), 90);
        WriteJPEG(at("in1.jpg"), IntroPanorama(bold, regular), 88);
        for (int f = 0; f < 3; ++f) {
            std::string name = "ryu0" + std::to_string(f + 1) + ".jpg";
            WriteJPEG(at(name.c_str()), GagFrame(f), 85);
        }

        WriteTGA(at("prev.tga"), ArrowButton(ARROW_PREV, false));
        WriteTGA(at("preva.tga"), ArrowButton(ARROW_PREV, true));
        WriteTGA(at("next.tga"), ArrowButton(ARROW_NEXT, false));
        WriteTGA(at("nexta.tga"), ArrowButton(ARROW_NEXT, true));
        WriteTGA(at("exit.tga"), ExitButton(bold, false));
        WriteTGA(at("exito.tga"), ExitButton(bold, true));
        for (int k = 0; k < 6; ++k) {
            std::string digit = std::to_string(k + 1);
            WriteTGA(at(("b" + digit + ".tga").c_str()), ChapterButton(bold, k, false));
            WriteTGA(at(("b" + digit + "g.tga").c_str()), ChapterButton(bold, k, true));
        }
        WriteTGA(at("mr.tga"), Marker(ARROW_NEXT));
        WriteTGA(at("ml.tga"), Marker(ARROW_PREV));
        WriteTGA(at("intel.tga"), ChipButton(bold));
        WriteTGA(at("mouse.tga"), MouseCursor());
        WriteTGA(at("font.tga"), FontSheet(regular, 14));

        for (const song_t& s : songTable) WriteModule(at(s.file), s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kw3content: %s\n", e.what());
        return 1;
    }
    return 0;
}
