// kw3sim over a whole show with the default content, every frame captured as PNG and
// every frame streamed raw (to /dev/null: the capture's own cost, no encoder), against the
// same run without capture (the anchor), all in this run: intro, every slide, the gag
// page, the credits and the fade to white. The figure is virtual seconds per real second;
// the virtual length of the run is that of its frames (frame n is the screen at n / 60 s).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/subprocess.h"

namespace {

namespace fs = std::filesystem;

// The intro ends at about 16.9 s; then a slide a second through all 65, the gag page, the
// credits, and a key in the middle of them for the fade to white.
std::string Script() {
    std::string s;
    char line[64];
    for (int i = 0; i < 65; ++i) {
        std::snprintf(line, sizeof line, "%.2f key right\n", 18.0 + i);
        s += line;
    }
    s += "84.00 move 474 20\n84.50 down left\n84.60 up left\n";  // the gag page
    s += "86.00 move 600 16\n86.40 down left\n86.45 up left\n";  // back; the exit button
    s += "99.00 key space\n";  // in the credits: straight to the fade to white
    return s;
}

struct run_t {
    double seconds = 0;
    int status = -1;
    long frames = 0;
    long lastFrame = -1;
    std::string err;
};

enum class capture_t { none, png, raw };

run_t Run(const std::string& dir, capture_t capture) {
    fs::remove_all(dir + "/frames");
    fs::create_directory(dir + "/frames");
    const auto start = std::chrono::steady_clock::now();
    const runresult_t r =
        RunProgram(KW3_BUILD_DIR "/kw3sim", "-nosound -amdrulez", dir,
                   capture == capture_t::png   ? "KW3_PLAYBACK=script.txt KW3_CAPTURE=frames"
                   : capture == capture_t::raw ? "KW3_PLAYBACK=script.txt KW3_CAPTURE_RAW=/dev/null"
                                               : "KW3_PLAYBACK=script.txt");
    run_t run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = r.status;
    run.err = r.err;
    for (const auto& e : fs::directory_iterator(dir + "/frames")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("frame-", 0) != 0) continue;
        ++run.frames;
        run.lastFrame = std::max(run.lastFrame, std::stol(name.substr(6)));
    }
    return run;
}

}  // namespace

int main() {
    if (!fs::exists(KW3_BUILD_DIR "/kw3.pak") || !fs::exists(KW3_BUILD_DIR "/kw3.paq")) {
        std::printf("show_capture: the default content is not built in %s\n", KW3_BUILD_DIR);
        return 0;
    }
    const std::string dir = MakeTempDir("bench-capture");
    fs::create_symlink(KW3_BUILD_DIR "/kw3.pak", dir + "/kw3.pak");
    fs::create_symlink(KW3_BUILD_DIR "/kw3.paq", dir + "/kw3.paq");
    std::ofstream(dir + "/script.txt") << Script();

    const run_t plain = Run(dir, capture_t::none);
    const run_t captured = Run(dir, capture_t::png);
    const run_t raw = Run(dir, capture_t::raw);
    fs::remove_all(dir);
    if (plain.status != 0 || captured.status != 0 || raw.status != 0 || captured.lastFrame < 0) {
        std::printf("show_capture: a run failed (status %d, %d and %d)\n%s%s%s", plain.status,
                    captured.status, raw.status, plain.err.c_str(), captured.err.c_str(),
                    raw.err.c_str());
        return 1;
    }
    const double virtualSeconds = static_cast<double>(captured.lastFrame + 1) / 60.0;
    std::printf("kw3sim, whole show of %.1f virtual s (%ld frames written)\n", virtualSeconds,
                captured.frames);
    std::printf("  %-28s %8.2f real s  %7.2f virtual s per real s\n", "without capture (anchor)",
                plain.seconds, virtualSeconds / plain.seconds);
    std::printf("  %-28s %8.2f real s  %7.2f virtual s per real s\n", "every frame captured",
                captured.seconds, virtualSeconds / captured.seconds);
    std::printf("  %-28s %8.2f real s  %7.2f virtual s per real s\n", "every frame streamed raw",
                raw.seconds, virtualSeconds / raw.seconds);
    std::printf("\nratios: time of the first / time of the anchor, same run (< 1 is faster)\n");
    std::printf("  %-40s / %-32s = %7.3f\n", "every frame captured", "without capture",
                captured.seconds / plain.seconds);
    std::printf("  %-40s / %-32s = %7.3f\n", "every frame streamed raw", "without capture",
                raw.seconds / plain.seconds);
    return 0;
}
