// Loading a module from a compressed KPAQ member (opened by name, decoded whole) against
// loading the same bytes from a memory stream, the anchor.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx_ratio.h"
#include "io/binfpaq.h"
#include "io/memfile.h"
#include "music/binfilereader.h"
#include "platform/machine.h"
#include "tests/music/archives.h"
#include "tests/music/modules.h"

namespace {

using namespace testmodules;

// Built on the first call and kept for the process, so both benchmarks load identical bytes.
const bytes_t& Song() {
    static const bytes_t song = MakeXM(DefaultSamples(), 16, 4);
    return song;
}

void BM_LoadXmFromMemory(benchmark::State& state) {
    imsmodule_t module;
    for (auto _ : state) {
        memfile file;
        file.open(Song().data(), static_cast<int32_t>(Song().size()));
        if (!LoadXMFile(module, file)) state.SkipWithError("not loaded");
        ims::FreeXM(module);
    }
}
BENCHMARK(BM_LoadXmFromMemory)->Unit(benchmark::kMicrosecond);

// The archive is built and opened before the loop, so the figure covers opening the member,
// loading, freeing and closing it.
void BM_LoadXmFromPaqMember(benchmark::State& state) {
    // mkdtemp overwrites the X's in place, so this must be a writable array; it then holds the
    // name rmdir needs.
    char pattern[] = "/tmp/kw3-bench-XXXXXX";
    // The archive is written under a bare relative name, hence the chdir before WriteFile.
    if (!mkdtemp(pattern) || chdir(pattern) != 0 ||
        !WriteFile("kw3.paq", MakePaq({{"MGHOUSE.XM", Song()}}, true))) {
        state.SkipWithError("no archive");
        return;
    }
    OpenPaqArchive();
    imsmodule_t module;
    for (auto _ : state) {
        binfile* file = OpenAsset("MGHOUSE.XM");
        if (!file || !LoadXMFile(module, *file)) state.SkipWithError("not loaded");
        ims::FreeXM(module);
        // OpenAsset's result is tested for null before the load and again here; close comes before
        // delete.
        if (file) file->close();
        delete file;
    }
    ClosePaqArchive();
    // rmdir removes only empty directories, so the archive goes first.
    std::remove("kw3.paq");
    rmdir(pattern);
}
BENCHMARK(BM_LoadXmFromPaqMember)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_LoadXmFromPaqMember", "BM_LoadXmFromMemory"}});
}
