// The KPAQ decoder and encoder against zlib on the same content, over two sets of real
// members: the members of the default kw3.paq, and tracker modules from installed games
// packed by kw3pack at build time (bench/modules.paq). Decoding is given as speed relative
// to inflate (inflate's time over KPAQ's: 1.0 is as fast as inflate), size as KPAQ's
// stored bytes over deflate -9's (below 1 is smaller) over every member, those kept as
// they are included, for each set and for each member. Encoding is given as MB a second
// and peak heap against deflate -9 on the same content, for the two sets and for a long
// run, a long repetition and noise, each against its bound.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gfx_ratio.h"
#include "io/binfpaq.h"
#include "io/kpaq.h"
#include "io/memfile.h"
#include "kpaq/paqencoder.h"
#include "tests/io/samples.h"

// Every allocation through new counted, so that the encoders' peak heap can be told: live
// bytes now, and the most since the last Watch.
namespace heap {
std::atomic<size_t> live{0}, peak{0};
constexpr size_t HEADER = alignof(std::max_align_t);

void* Take(size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + HEADER));
    if (!p) return nullptr;
    std::memcpy(p, &n, sizeof n);
    const size_t now = live.fetch_add(n) + n;
    size_t was = peak.load();
    while (now > was && !peak.compare_exchange_weak(was, now)) {
    }
    return p + HEADER;
}
void Give(void* q) {
    if (!q) return;
    unsigned char* p = static_cast<unsigned char*>(q) - HEADER;
    size_t n;
    std::memcpy(&n, p, sizeof n);
    live.fetch_sub(n);
    std::free(p);
}
// Starts a new peak; the bytes taken above the present ones since are Peak's.
size_t Watch() {
    const size_t now = live.load();
    peak.store(now);
    return now;
}
size_t PeakSince(size_t base) {
    return peak.load() - base;
}
// zlib's allocator, counted the same way.
voidpf ZAlloc(voidpf, uInt items, uInt size) {
    return Take(size_t{items} * size);
}
void ZFree(voidpf, voidpf p) {
    Give(p);
}
}  // namespace heap

void* operator new(size_t n) {
    if (void* p = heap::Take(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return heap::Take(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return heap::Take(n);
}
void operator delete(void* p) noexcept {
    heap::Give(p);
}
void operator delete[](void* p) noexcept {
    heap::Give(p);
}
void operator delete(void* p, size_t) noexcept {
    heap::Give(p);
}
void operator delete[](void* p, size_t) noexcept {
    heap::Give(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    heap::Give(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    heap::Give(p);
}

namespace {

using bytes_t = std::vector<uint8_t>;

struct member_t {
    std::string name;
    bytes_t stored, content, zlib;
    bool compressed = false;  // false: stored as it is, the content itself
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

// Every member with its stored bytes, its content and zlib -9 of the content.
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
        if (e->Offset() + e->StoredSize() > file.size()) continue;
        member_t m;
        m.name.assign(e->name, strnlen(e->name, PAQ_NAME));
        m.stored.assign(file.begin() + e->Offset(), file.begin() + e->Offset() + e->StoredSize());
        m.compressed = (e->flags & PAQ_COMPRESSED) != 0;
        m.content.resize(e->Size());
        if (!m.compressed) {
            m.content = m.stored;
        } else if (!DecodeMember(m.stored.data(), static_cast<int32_t>(m.stored.size()),
                                 m.content.data(), static_cast<int32_t>(m.content.size()))) {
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
        state.SkipWithError(("no members in " + s.path).c_str());
        return;
    }
    // Only the compressed members: the others are read as they are, by either format.
    std::vector<const member_t*> coded;
    size_t largest = 0, total = 0;
    for (const member_t& m : s.members) {
        if (!m.compressed) continue;
        coded.push_back(&m);
        largest = std::max(largest, m.content.size());
        total += m.content.size();
    }
    bytes_t out(largest);
    for (auto _ : state) {
        for (const member_t* m : coded) Decode(*m, out);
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
        std::printf("\n%s: no members in %s\n", s.label, s.path.c_str());
        return;
    }
    std::printf("\n%s (%s): per member (decode times only for compressed ones)\n", s.label,
                s.path.c_str());
    std::printf("  %-13s %8s %8s %8s %10s %10s %7s %7s\n", "member", "size", "kpaq", "zlib-9",
                "kpaq_us", "inflate_us", "speed", "size");
    size_t largest = 0;
    for (const member_t& m : s.members) largest = std::max(largest, m.content.size());
    bytes_t out(largest);
    double kpaqAll = 0, zlibAll = 0, storedAll = 0, deflatedAll = 0;
    double storedTga = 0, deflatedTga = 0, storedMod = 0, deflatedMod = 0;
    int kept = 0, keptTga = 0;
    for (const member_t& m : s.members) {
        const double size =
            static_cast<double>(m.stored.size()) / static_cast<double>(m.zlib.size());
        storedAll += static_cast<double>(m.stored.size());
        deflatedAll += static_cast<double>(m.zlib.size());
        const bool tga = EndsWith(m.name, ".TGA");
        if (tga) {
            storedTga += static_cast<double>(m.stored.size());
            deflatedTga += static_cast<double>(m.zlib.size());
        }
        if (EndsWith(m.name, ".MOD")) {
            storedMod += static_cast<double>(m.stored.size());
            deflatedMod += static_cast<double>(m.zlib.size());
        }
        if (!m.compressed) {
            ++kept;
            keptTga += tga;
            std::printf("  %-13s %8zu %8zu %8zu %10s %10s %7s %7.3f\n", m.name.c_str(),
                        m.content.size(), m.stored.size(), m.zlib.size(), "stored", "-", "-", size);
            continue;
        }
        const auto [k, z] = SecondsPerCall([&] { DecodeKpaq(m, out); }, [&] { Inflate(m, out); });
        kpaqAll += k;
        zlibAll += z;
        std::printf("  %-13s %8zu %8zu %8zu %10.1f %10.1f %7.3f %7.3f\n", m.name.c_str(),
                    m.content.size(), m.stored.size(), m.zlib.size(), k * 1e6, z * 1e6, z / k,
                    size);
    }
    std::printf("  all %zu members (%d stored as they are): size to zlib -9 %.3f\n",
                s.members.size(), kept, storedAll / deflatedAll);
    if (kpaqAll > 0)
        std::printf("  compressed members: speed to inflate %.3f\n", zlibAll / kpaqAll);
    if (deflatedTga > 0)
        std::printf("  TGA members, every one (%d stored): size to zlib -9 %.3f\n", keptTga,
                    storedTga / deflatedTga);
    if (deflatedMod > 0)
        std::printf("  MOD members: size to zlib -9 %.3f\n", storedMod / deflatedMod);
}

// --- Encoding --------------------------------------------------------------------------------

// What the encoder must keep to on modules and on the made-up inputs: the speed, and the
// heap per input byte on inputs large enough that the few fixed tables do not count.
constexpr double ENCODE_AT_LEAST_MB_S = 2.0;
constexpr double HEAP_AT_MOST_PER_BYTE = 8.0;
constexpr size_t HEAP_BOUND_FROM = 1 << 20;

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// deflate -9 as compress2 runs it, through the stream interface so that its heap is counted.
size_t Deflate(const bytes_t& content, bytes_t& out) {
    z_stream z{};
    z.zalloc = heap::ZAlloc;
    z.zfree = heap::ZFree;
    if (deflateInit(&z, 9) != Z_OK) std::abort();
    out.resize(deflateBound(&z, static_cast<uLong>(content.size())));
    z.next_in = const_cast<Bytef*>(content.data());
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int done = deflate(&z, Z_FINISH);
    const size_t n = z.total_out;
    deflateEnd(&z);
    if (done != Z_STREAM_END) std::abort();
    return n;
}

struct encoding_t {
    size_t input = 0, largest = 0;
    double kpaqSeconds = 1e30, zlibSeconds = 1e30;  // the fastest round of each
    size_t kpaqBytes = 0, zlibBytes = 0;            // what each made of all the inputs
    size_t kpaqPeak = 0, zlibPeak = 0;              // heap while coding the largest input
};

// Every input coded by both, in rounds in which the two take turns input by input, so that
// both see the same load of a shared machine; the fastest round of each counts. A member
// the encoder leaves as it is counts its own size, as kw3pack stores it. Every KPAQ member
// made is decoded back and compared.
encoding_t Encode(const std::vector<const bytes_t*>& inputs, int rounds,
                  kpaqkernel_t kernel = kpaqkernel_t::FASTEST) {
    encoding_t e;
    for (const bytes_t* c : inputs) {
        e.input += c->size();
        e.largest = std::max(e.largest, c->size());
    }
    bytes_t coded, deflated, back;
    for (int round = 0; round < rounds; ++round) {
        double k = 0, z = 0;
        e.kpaqBytes = e.zlibBytes = 0;
        for (const bytes_t* c : inputs) {
            const int32_t size = static_cast<int32_t>(c->size());
            coded = bytes_t{};
            size_t base = heap::Watch();
            double start = CpuSeconds();
            const bool packed = EncodeMember(c->data(), size, coded, kernel);
            k += CpuSeconds() - start;
            if (c->size() == e.largest) e.kpaqPeak = heap::PeakSince(base);
            e.kpaqBytes += packed ? coded.size() : c->size();

            deflated = bytes_t{};
            base = heap::Watch();
            start = CpuSeconds();
            e.zlibBytes += Deflate(*c, deflated);
            z += CpuSeconds() - start;
            if (c->size() == e.largest) e.zlibPeak = heap::PeakSince(base);

            if (packed && round == 0) {
                back.assign(c->size(), 0);
                if (!DecodeMember(coded.data(), static_cast<int32_t>(coded.size()), back.data(),
                                  size) ||
                    back != *c) {
                    std::fprintf(stderr, "an encoded member does not decode back\n");
                    std::exit(1);
                }
            }
        }
        e.kpaqSeconds = std::min(e.kpaqSeconds, k);
        e.zlibSeconds = std::min(e.zlibSeconds, z);
    }
    return e;
}

// Made-up inputs that take an encoder to its limits: one long run, one long repetition of a
// pattern with a change here and there, and noise.
bytes_t Run(size_t n) {
    return bytes_t(n, 0x80);
}
void PrintEncoding(const char* label, const encoding_t& e, bool speedBound) {
    const double mb = static_cast<double>(e.input) / 1e6;
    const double kpaqRate = mb / e.kpaqSeconds, zlibRate = mb / e.zlibSeconds;
    const double largest = static_cast<double>(e.largest);
    const double kpaqHeap = static_cast<double>(e.kpaqPeak) / largest;
    const double zlibHeap = static_cast<double>(e.zlibPeak) / largest;
    std::string verdict;
    if (speedBound && kpaqRate < ENCODE_AT_LEAST_MB_S) verdict += " SLOW";
    if (e.largest >= HEAP_BOUND_FROM && kpaqHeap > HEAP_AT_MOST_PER_BYTE) verdict += " HEAP";
    if (verdict.empty()) verdict = speedBound || e.largest >= HEAP_BOUND_FROM ? " ok" : " -";
    std::printf("  %-10s %6.2f %6.2f %6.2f %6.2f %7.2f %6.1f %6.2f %6.2f %6.3f %s\n", label, mb,
                kpaqRate, zlibRate, e.kpaqSeconds / e.zlibSeconds, largest / 1e6,
                static_cast<double>(e.kpaqPeak) / 1e6, kpaqHeap, zlibHeap,
                static_cast<double>(e.kpaqBytes) / static_cast<double>(e.zlibBytes),
                verdict.c_str());
}

void PrintEncodings() {
    std::printf(
        "\nKPAQ encode (%s kernel) against zlib -9 on the same content, same run (CPU time,"
        "\nfastest round; \"plain\": the plain kernel on the line above's input; bounds:"
        "\nat least %.0f MB/s on modules and made-up inputs, at most %.0f B of heap per"
        "\ninput byte on inputs of at least %zu MB)\n",
        KpaqFastestKernel(), ENCODE_AT_LEAST_MB_S, HEAP_AT_MOST_PER_BYTE, HEAP_BOUND_FROM >> 20);
    std::printf("  %-10s %6s %6s %6s %6s %7s %6s %6s %6s %6s %s\n", "input", "MB", "kpaq", "zlib",
                "time", "largest", "peak", "kpaq", "zlib", "size", "bound");
    std::printf("  %-10s %6s %6s %6s %6s %7s %6s %6s %6s %6s\n", "", "", "MB/s", "MB/s", "", "MB",
                "MB", "B/byte", "B/byte", "");
    for (int which = 0; which < 2; ++which) {
        const set_t& s = Set(which);
        if (s.members.empty()) continue;
        std::vector<const bytes_t*> inputs;
        for (const member_t& m : s.members) inputs.push_back(&m.content);
        PrintEncoding(s.label, Encode(inputs, 3), which == 1);
        // The plain kernel, which processors without AVX2 run, where it matters most.
        if (which == 1 && std::strcmp(KpaqFastestKernel(), "plain") != 0)
            PrintEncoding("  plain", Encode(inputs, 3, kpaqkernel_t::PLAIN), true);
    }
    const struct {
        const char* label;
        bytes_t content;
    } madeUp[] = {{"run", Run(10 << 20)},
                  {"repetition", samples::Repetition(4 << 20, 7)},
                  {"noise", samples::Noise(4 << 20, 1)}};
    for (const auto& m : madeUp) {
        PrintEncoding(m.label, Encode({&m.content}, 1), true);
        if (&m == madeUp && std::strcmp(KpaqFastestKernel(), "plain") != 0)
            PrintEncoding("  plain", Encode({&m.content}, 1, kpaqkernel_t::PLAIN), true);
    }
    std::printf(
        "  (time: KPAQ's over zlib's; peak: KPAQ's heap while coding the largest input; B/byte:"
        "\n  each one's peak heap per byte of that input; size: KPAQ's bytes over zlib's)\n");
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
    PrintEncodings();
}

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"kpaq_decode/default/0", "inflate/default/0"},
                          {"kpaq_decode/modules/1", "inflate/modules/1"}},
                         PrintSpeedsAndMembers);
}
