// The KPAQ decoder and encoder against zlib on the same content, over two sets of real
// members: the compressed members of the default kw3.paq, and tracker modules from an
// installed game packed by kw3pack at build time (bench/modules.paq). Decoding is given
// as speed relative to inflate (inflate's time over KPAQ's: 1.0 is as fast as inflate),
// size as KPAQ's stored bytes over deflate -9's (below 1 is smaller), for each set and for
// each member.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gfx_ratio.h"
#include "io/binfpaq.h"
#include "io/kpaq.h"
#include "io/memfile.h"

namespace {

using bytes_t = std::vector<uint8_t>;

struct member_t {
    std::string name;
    bytes_t stored, content, zlib;
};

struct set_t {
    const char* label;
    std::string path;
    std::vector<member_t> members;
    bool loaded = false;
};

set_t sets[] = {{"default", KW3_BUILD_DIR "/kw3.paq", {}, false},
                {"modules", KW3_BUILD_DIR "/bench/modules.paq", {}, false}};

bytes_t ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes_t(std::istreambuf_iterator<char>(in), {});
}

// Every compressed member with its stored bytes, its content and zlib -9 of the content.
const set_t& Set(int which) {
    set_t& s = sets[which];
    if (s.loaded) return s;
    s.loaded = true;
    const bytes_t file = ReadFile(s.path);
    memfile archive;
    archive.open(file.data(), static_cast<int32_t>(file.size()));
    paq reader;
    if (file.empty() || !reader.setArchive(&archive)) return s;
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        const paqentry_t* e = reader.Entry(i);
        if (!(e->flags & PAQ_COMPRESSED) || e->Offset() + e->StoredSize() > file.size()) continue;
        member_t m;
        m.name.assign(e->name, strnlen(e->name, PAQ_NAME));
        m.stored.assign(file.begin() + e->Offset(), file.begin() + e->Offset() + e->StoredSize());
        m.content.resize(e->Size());
        if (!DecodeMember(m.stored.data(), static_cast<int32_t>(m.stored.size()), m.content.data(),
                          static_cast<int32_t>(m.content.size()))) {
            std::fprintf(stderr, "%s: member %s does not decode\n", s.path.c_str(), m.name.c_str());
            std::exit(1);
        }
        uLongf n = compressBound(m.content.size());
        m.zlib.resize(n);
        compress2(m.zlib.data(), &n, m.content.data(), m.content.size(), 9);
        m.zlib.resize(n);
        s.members.push_back(std::move(m));
    }
    return s;
}

void DecodeKpaq(const member_t& m, bytes_t& out) {
    if (!DecodeMember(m.stored.data(), static_cast<int32_t>(m.stored.size()), out.data(),
                      static_cast<int32_t>(m.content.size()))) {
        std::abort();
    }
}

void Inflate(const member_t& m, bytes_t& out) {
    uLongf n = m.content.size();
    if (uncompress(out.data(), &n, m.zlib.data(), m.zlib.size()) != Z_OK || n != m.content.size())
        std::abort();
}

template <void (*Decode)(const member_t&, bytes_t&)>
void DecodeSet(benchmark::State& state) {
    const set_t& s = Set(static_cast<int>(state.range(0)));
    if (s.members.empty()) {
        state.SkipWithError(("no compressed members in " + s.path).c_str());
        return;
    }
    size_t largest = 0, total = 0;
    for (const member_t& m : s.members) {
        largest = std::max(largest, m.content.size());
        total += m.content.size();
    }
    bytes_t out(largest);
    for (auto _ : state) {
        for (const member_t& m : s.members) Decode(m, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

BENCHMARK(DecodeSet<DecodeKpaq>)
    ->Name("kpaq_decode/default")
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeSet<Inflate>)->Name("inflate/default")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeSet<DecodeKpaq>)
    ->Name("kpaq_decode/modules")
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeSet<Inflate>)->Name("inflate/modules")->Arg(1)->Unit(benchmark::kMicrosecond);

// Seconds per call of each of two functions: rounds of at least a millisecond taken in
// turns, the fastest round of each, so both see the same load of a shared machine.
template <typename F, typename G>
std::pair<double, double> SecondsPerCall(F&& first, G&& second) {
    using clock = std::chrono::steady_clock;
    const auto round = [](auto& call) {
        int calls = 0;
        const auto start = clock::now();
        double spent = 0;
        do {
            call();
            ++calls;
            spent = std::chrono::duration<double>(clock::now() - start).count();
        } while (spent < 1e-3);
        return spent / calls;
    };
    double a = 1e30, b = 1e30;
    for (int r = 0; r < 9; ++r) {
        a = std::min(a, round(first));
        b = std::min(b, round(second));
    }
    return {a, b};
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

void PrintMembers(const set_t& s) {
    if (s.members.empty()) {
        std::printf("\n%s: no compressed members in %s\n", s.label, s.path.c_str());
        return;
    }
    std::printf("\n%s (%s): per member\n", s.label, s.path.c_str());
    std::printf("  %-13s %8s %8s %8s %10s %10s %7s %7s\n", "member", "size", "kpaq", "zlib-9",
                "kpaq_us", "inflate_us", "speed", "size");
    size_t largest = 0;
    for (const member_t& m : s.members) largest = std::max(largest, m.content.size());
    bytes_t out(largest);
    double kpaqAll = 0, zlibAll = 0, storedAll = 0, deflatedAll = 0;
    double storedTga = 0, deflatedTga = 0, storedMod = 0, deflatedMod = 0;
    for (const member_t& m : s.members) {
        const auto [k, z] = SecondsPerCall([&] { DecodeKpaq(m, out); }, [&] { Inflate(m, out); });
        kpaqAll += k;
        zlibAll += z;
        storedAll += static_cast<double>(m.stored.size());
        deflatedAll += static_cast<double>(m.zlib.size());
        if (EndsWith(m.name, ".TGA")) {
            storedTga += static_cast<double>(m.stored.size());
            deflatedTga += static_cast<double>(m.zlib.size());
        }
        if (EndsWith(m.name, ".MOD")) {
            storedMod += static_cast<double>(m.stored.size());
            deflatedMod += static_cast<double>(m.zlib.size());
        }
        std::printf("  %-13s %8zu %8zu %8zu %10.1f %10.1f %7.3f %7.3f\n", m.name.c_str(),
                    m.content.size(), m.stored.size(), m.zlib.size(), k * 1e6, z * 1e6, z / k,
                    static_cast<double>(m.stored.size()) / static_cast<double>(m.zlib.size()));
    }
    std::printf("  all %zu members: speed to inflate %.3f, size to zlib -9 %.3f\n",
                s.members.size(), zlibAll / kpaqAll, storedAll / deflatedAll);
    if (deflatedTga > 0)
        std::printf("  TGA members: size to zlib -9 %.3f\n", storedTga / deflatedTga);
    if (deflatedMod > 0)
        std::printf("  MOD members: size to zlib -9 %.3f\n", storedMod / deflatedMod);
}

// After the ratios: each set's speed relative to inflate, then each set member by member.
void PrintSpeedsAndMembers(const ratioreporter_c& reporter) {
    std::printf(
        "\nKPAQ decode speed relative to inflate (inflate's time / KPAQ's; 1.0 = as fast)\n");
    for (int which = 0; which < 2; ++which) {
        const std::string tail = std::string(sets[which].label) + "/" + std::to_string(which);
        const double k = reporter.Time("kpaq_decode/" + tail), z = reporter.Time("inflate/" + tail);
        if (k > 0 && z > 0) std::printf("  %-8s %.3f\n", sets[which].label, z / k);
    }
    for (int which = 0; which < 2; ++which) PrintMembers(Set(which));
}

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"kpaq_decode/default/0", "inflate/default/0"},
                          {"kpaq_decode/modules/1", "inflate/modules/1"}},
                         PrintSpeedsAndMembers);
}
