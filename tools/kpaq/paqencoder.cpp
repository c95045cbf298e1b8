#include "kpaq/paqencoder.h"

#include <algorithm>
#include <cstring>
#include <queue>

// The parse's sums four at a time where the processor has AVX2, chosen as it runs: the
// program is built for any x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KPAQ_AVX2 1
#include <immintrin.h>
#else
#define KPAQ_AVX2 0
#endif

#include "io/endian.h"
#include "io/kpaq.h"

namespace {

constexpr int PASSES = 8;
// Every symbol in use costs a leaf and an internal node in the table: two 4-byte nodes.
constexpr uint32_t TABLE_BITS = 64;
// Leaving a symbol out is tried for those used at most this often, and for at most this
// many of them, which bounds the work on a large member.
constexpr uint32_t RARE_USES = 2;
constexpr size_t RARE_TRIES = 16;
// Prices are in sixteenths of a bit, so that the table's share of a symbol's many uses
// still counts.
constexpr uint32_t PRICE_SCALE = 16;

// The parse can only ever use 256 literals, a run of each length of each byte and a match
// of each length: those are numbered densely ("codes"), in the order of their symbols, so
// that the tables of counts and prices stay a quarter of the symbol space and the tree is
// built over the same order of leaves as the symbols'.
constexpr int LENGTHS = KPAQ_MAX_LENGTH - KPAQ_MIN_LENGTH + 1;
constexpr int FIRST_RUN = 256;
constexpr int FIRST_MATCH = FIRST_RUN + 256 * LENGTHS;
constexpr int CODES = FIRST_MATCH + LENGTHS;

constexpr int RunCode(int length, uint8_t b) {
    return FIRST_RUN + (length - KPAQ_MIN_LENGTH) * 256 + b;
}
constexpr int MatchCode(int length) {
    return FIRST_MATCH + length - KPAQ_MIN_LENGTH;
}
uint16_t SymbolOf(int code) {
    if (code < FIRST_RUN) return KpaqSymbol(kpaqkind_t::LITERAL, static_cast<uint8_t>(code));
    if (code < FIRST_MATCH) {
        const int r = code - FIRST_RUN;
        return KpaqSymbol(kpaqkind_t::RUN, static_cast<uint8_t>(r & 0xFF),
                          KPAQ_MIN_LENGTH + (r >> 8));
    }
    return KpaqSymbol(kpaqkind_t::MATCH, 0, KPAQ_MIN_LENGTH + code - FIRST_MATCH);
}

// A parse keeps one byte per position: the length taken there (1 for a literal), with
// this bit set for a match. The decoder's match copies from a place fixed by the bytes
// before it, so a length is all a step needs.
constexpr uint8_t MATCHED = 0x80;
static_assert(KPAQ_MAX_LENGTH < MATCHED);

int CodeAt(const uint8_t* data, int32_t j, uint8_t step) {
    const int length = step & ~MATCHED;
    if (step & MATCHED) return MatchCode(length);
    return length == 1 ? data[j] : RunCode(length, data[j]);
}

// How long a match at each position could be: the decoder's context points before byte j
// at a place that depends only on the bytes produced so far, never on how they were coded,
// so it is worked out once. 0 where no match of the shortest length is possible.
std::vector<uint8_t> MatchLengths(const uint8_t* data, int32_t size) {
    std::vector<int32_t> table(65536, -1);
    std::vector<uint8_t> length(static_cast<size_t>(size), 0);
    uint32_t prev1 = 0, prev2 = 0;
    int32_t p = -1;  // where the context before byte q last ended
    for (int32_t q = 0; q < size; ++q) {
        if (p >= 0) {
            const int32_t room = std::min<int32_t>(KPAQ_MAX_LENGTH, size - q);
            const uint8_t* a = data + p + 1;
            const uint8_t* b = data + q;
            int32_t m = 0;
            // Word by word while a whole word is left in the room; the copy may overlap
            // what it produces, which the original bytes already show as they are.
            while (m + 8 <= room) {
                uint64_t x, y;
                std::memcpy(&x, a + m, 8);
                std::memcpy(&y, b + m, 8);
                if (x != y) break;
                m += 8;
            }
            while (m < room && a[m] == b[m]) ++m;
            if (m >= KPAQ_MIN_LENGTH) length[static_cast<size_t>(q)] = static_cast<uint8_t>(m);
        }
        const uint32_t x = data[q];
        const uint32_t h = PaqContextHash(prev2, prev1, x);
        p = table[h];
        table[h] = q;
        prev2 = prev1;
        prev1 = x;
    }
    return length;
}

// The cost of a place that cannot be reached, which is also what a symbol that must not be
// used costs the parse: no sum of real prices comes near it (a 256 MB member of the
// dearest symbols stays below 2^40), and two of them with a rank below them stay below
// 2^63, so that a signed comparison orders them as well.
constexpr uint64_t UNREACHABLE = uint64_t{1} << 53;
// The price of a symbol that must not be used. Real prices stay far below it: a code of at
// most 64 bits and its share of the table, in sixteenths of a bit.
constexpr uint32_t FORBIDDEN = UINT32_MAX;

// The parse compares keys: a cost above eight bits that rank the step, so that the least
// key is the cheapest step and, among equally cheap ones, the preferred: a match before a
// run, a longer one before a shorter, a literal last. One comparison per candidate then
// decides, and the candidates no longer depend on one another.
constexpr int RANK_BITS = 8;
constexpr uint64_t RANK_MASK = (uint64_t{1} << RANK_BITS) - 1;
constexpr uint64_t MatchRank(int length) {
    return static_cast<uint64_t>(KPAQ_MAX_LENGTH - length);
}
constexpr uint64_t RunRank(int length) {
    return LENGTHS + MatchRank(length);
}
constexpr uint64_t LITERAL_RANK = 2 * LENGTHS;
static_assert(LITERAL_RANK <= RANK_MASK);

uint8_t StepOfRank(uint64_t rank) {
    if (rank == LITERAL_RANK) return 1;
    if (rank >= LENGTHS) return static_cast<uint8_t>(KPAQ_MAX_LENGTH - (rank - LENGTHS));
    return static_cast<uint8_t>((KPAQ_MAX_LENGTH - rank) | MATCHED);
}

struct member_t {
    const uint8_t* data;
    int32_t size;
    std::vector<uint8_t> matchLength;
    bool wide;  // the parse sums with AVX2
    // The bytes the data holds. The codes it could ever use are their literals and runs,
    // and the matches: the prices and keys of other codes are never read, so a member of
    // few byte values does not pay for the whole table on every pass.
    std::vector<uint8_t> bytes;

    member_t(const uint8_t* data, int32_t size, bool wide)
        : data(data), size(size), matchLength(MatchLengths(data, size)), wide(wide) {
        bool seen[256] = {};
        for (int32_t j = 0; j < size; ++j) seen[data[j]] = true;
        for (int b = 0; b < 256; ++b)
            if (seen[b]) bytes.push_back(static_cast<uint8_t>(b));
    }

    // f(code) for each of the codes, in order; they are not kept, which would cost more
    // memory than the small members this is for.
    template <typename F>
    void ForEachCode(F&& f) const {
        for (const uint8_t b : bytes) f(static_cast<int>(b));
        for (int length = KPAQ_MIN_LENGTH; length <= KPAQ_MAX_LENGTH; ++length)
            for (const uint8_t b : bytes) f(RunCode(length, b));
        for (int length = KPAQ_MIN_LENGTH; length <= KPAQ_MAX_LENGTH; ++length)
            f(MatchCode(length));
    }
};

// Prices per code, and the keys the parse adds them as: the literals, then each byte's
// runs side by side, then the matches, then for each byte the better of a run and a match
// of each length, for the lengths where both can be taken.
struct prices_t {
    std::vector<uint32_t> code = std::vector<uint32_t>(CODES, FORBIDDEN);
    std::vector<uint64_t> keys = std::vector<uint64_t>(CODES + 256 * LENGTHS);

    const uint64_t* Literals() const { return keys.data(); }
    const uint64_t* Runs(uint8_t b) const { return keys.data() + FIRST_RUN + b * LENGTHS; }
    const uint64_t* Matches() const { return keys.data() + FIRST_MATCH; }
    const uint64_t* Either(uint8_t b) const { return keys.data() + CODES + b * LENGTHS; }

    static uint64_t Cost(uint32_t price) { return price == FORBIDDEN ? UNREACHABLE : price; }

    // The keys of the member's codes.
    void Lay(const member_t& m) {
        uint64_t* const match = keys.data() + FIRST_MATCH;
        for (int l = 0; l < LENGTHS; ++l)
            match[l] = Cost(code[FIRST_MATCH + l]) << RANK_BITS | MatchRank(KPAQ_MIN_LENGTH + l);
        for (const int b : m.bytes) {
            keys[b] = Cost(code[b]) << RANK_BITS | LITERAL_RANK;
            uint64_t* const run = keys.data() + FIRST_RUN + b * LENGTHS;
            uint64_t* const either = keys.data() + CODES + b * LENGTHS;
            for (int l = 0; l < LENGTHS; ++l) {
                const int length = KPAQ_MIN_LENGTH + l;
                run[l] = Cost(code[RunCode(length, static_cast<uint8_t>(b))]) << RANK_BITS |
                         RunRank(length);
                either[l] = std::min(run[l], match[l]);
            }
        }
    }
};

// The least of keys[l] + best[l] for l from `from` to `to`, in four independent chains.
// Every key and cost stays below 2^63, so the wide kernel's signed compare gives the same.
[[gnu::always_inline]] inline uint64_t LeastKey(const uint64_t* keys, const uint64_t* best,
                                                int32_t from, int32_t to, uint64_t least) {
    uint64_t a = least, b = least, c = least, d = least;
    int32_t l = from;
    for (; l + 3 <= to; l += 4) {
        a = std::min(a, keys[l] + best[l]);
        b = std::min(b, keys[l + 1] + best[l + 1]);
        c = std::min(c, keys[l + 2] + best[l + 2]);
        d = std::min(d, keys[l + 3] + best[l + 3]);
    }
    for (; l <= to; ++l) a = std::min(a, keys[l] + best[l]);
    return std::min(std::min(a, b), std::min(c, d));
}

#if KPAQ_AVX2
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Sum4(const uint64_t* keys,
                                                                const uint64_t* best) {
    return _mm256_add_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(best)));
}

// The same, four candidates a compare in two chains. Not inlined by itself: ParseAvx2
// takes it in, where the processor's AVX2 is known to be there.
[[gnu::target("avx2")]] uint64_t LeastKeyAvx2(const uint64_t* keys, const uint64_t* best,
                                              int32_t from, int32_t to, uint64_t least) {
    __m256i a = _mm256_set1_epi64x(static_cast<long long>(least)), b = a;
    int32_t l = from;
    for (; l + 7 <= to; l += 8) {
        const __m256i x = Sum4(keys + l, best + l), y = Sum4(keys + l + 4, best + l + 4);
        a = _mm256_blendv_epi8(a, x, _mm256_cmpgt_epi64(a, x));
        b = _mm256_blendv_epi8(b, y, _mm256_cmpgt_epi64(b, y));
    }
    if (l + 3 <= to) {
        const __m256i x = Sum4(keys + l, best + l);
        a = _mm256_blendv_epi8(a, x, _mm256_cmpgt_epi64(a, x));
        l += 4;
    }
    a = _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(a, b));
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), a);
    uint64_t r = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    for (; l <= to; ++l) r = std::min(r, keys[l] + best[l]);
    return r;
}
#endif

// The cheapest sequence of literals, runs and matches under the prices, found backwards
// from the end into steps (a byte per position; only those a parse from the start lands on
// matter). The cheapest cost from each place is needed only as far ahead as the longest
// step, so it lives in a ring twice over: the costs ahead of any position then lie side by
// side. A FORBIDDEN symbol is never chosen; false when the data cannot be parsed without one.
template <uint64_t (*Least)(const uint64_t*, const uint64_t*, int32_t, int32_t, uint64_t)>
[[gnu::always_inline]] inline bool ParseWith(const member_t& m, const prices_t& prices,
                                             std::vector<uint8_t>& steps) {
    constexpr int32_t RING = 128;
    static_assert(RING > KPAQ_MAX_LENGTH && (RING & (RING - 1)) == 0);
    // Costs shifted up to make room for the rank, which the sum then takes from the key.
    uint64_t ahead[2 * RING];
    const uint8_t* const data = m.data;
    const int32_t size = m.size;
    steps.resize(static_cast<size_t>(size));
    ahead[size & (RING - 1)] = ahead[(size & (RING - 1)) + RING] = 0;
    // Indexed by length, so that keys[l] and best[l] go together.
    const uint64_t* const matches = prices.Matches() - KPAQ_MIN_LENGTH;
    int32_t runEnd = size;  // first position after the run of equal bytes containing j
    for (int32_t j = size - 1; j >= 0; --j) {
        const uint8_t b = data[j];
        if (j + 1 < size && data[j + 1] != b) runEnd = j + 1;
        const uint64_t* const best = ahead + (j & (RING - 1));  // best[l]: from j + l on
        const int32_t run = std::min({KPAQ_MAX_LENGTH, size - j, runEnd - j});
        const int32_t match = m.matchLength[static_cast<size_t>(j)];
        uint64_t key = prices.Literals()[b] + best[1];
        // Where both can be taken, then whichever goes on further.
        const int32_t both = std::min(run, match);
        if (both >= KPAQ_MIN_LENGTH)
            key = Least(prices.Either(b) - KPAQ_MIN_LENGTH, best, KPAQ_MIN_LENGTH, both, key);
        const int32_t from = std::max(both + 1, KPAQ_MIN_LENGTH);
        if (run >= from) key = Least(prices.Runs(b) - KPAQ_MIN_LENGTH, best, from, run, key);
        if (match >= from) key = Least(matches, best, from, match, key);
        const uint64_t cost = std::min(key >> RANK_BITS, UNREACHABLE);
        ahead[j & (RING - 1)] = ahead[(j & (RING - 1)) + RING] = cost << RANK_BITS;
        steps[static_cast<size_t>(j)] = StepOfRank(key & RANK_MASK);
    }
    return ahead[0] >> RANK_BITS < UNREACHABLE;
}

#if KPAQ_AVX2
// Everything the parse calls inlined into a function built for AVX2, the kernel included.
[[gnu::target("avx2"), gnu::flatten]] bool ParseAvx2(const member_t& m, const prices_t& prices,
                                                     std::vector<uint8_t>& steps) {
    return ParseWith<LeastKeyAvx2>(m, prices, steps);
}
#endif

bool Parse(const member_t& m, const prices_t& prices, std::vector<uint8_t>& steps) {
#if KPAQ_AVX2
    if (m.wide) return ParseAvx2(m, prices, steps);
#endif
    return ParseWith<LeastKey>(m, prices, steps);
}

bool HasAvx2() {
#if KPAQ_AVX2
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

struct tree_t {
    std::vector<uint8_t> nodes;  // as the member stores them
    std::vector<uint64_t> code;  // per code: bits from the root, first bit lowest; for Emit
    std::vector<uint8_t> bits;   // per code: code length, 0 when unused
    bool ok = false;
};

// The code lengths, and with withCodes the codes themselves, which only Emit needs. The
// leaves join in the order of the member's codes, which is the order of their symbols.
tree_t BuildTree(const member_t& m, const std::vector<uint32_t>& counts, bool withCodes = false) {
    tree_t t;
    if (withCodes) t.code.assign(CODES, 0);
    t.bits.assign(CODES, 0);
    struct node_t {
        uint64_t weight;
        int32_t child[2];
        int32_t code;
    };
    std::vector<node_t> pool;
    using item = std::pair<uint64_t, int32_t>;
    std::priority_queue<item, std::vector<item>, std::greater<>> heap;
    m.ForEachCode([&](int c) {
        if (!counts[c]) return;
        pool.push_back({counts[c], {-1, -1}, c});
        heap.push({counts[c], static_cast<int32_t>(pool.size() - 1)});
    });
    if (pool.empty()) return t;
    while (heap.size() > 1) {
        const item a = heap.top();
        heap.pop();
        const item b = heap.top();
        heap.pop();
        pool.push_back({a.first + b.first, {a.second, b.second}, -1});
        heap.push({a.first + b.first, static_cast<int32_t>(pool.size() - 1)});
    }
    // Breadth first from the root, so node 0 is the root and every step is forward.
    const int32_t root = heap.top().second;
    std::vector<int32_t> order{root};
    std::vector<int32_t> index(pool.size(), -1);
    std::vector<uint64_t> path(pool.size(), 0);
    std::vector<int> depth(pool.size(), 0);
    index[root] = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const node_t& n = pool[order[i]];
        if (n.code >= 0) continue;
        for (int side = 0; side < 2; ++side) {
            const int32_t c = n.child[side];
            index[c] = static_cast<int32_t>(order.size());
            depth[c] = depth[order[i]] + 1;
            if (depth[c] > 64) return t;  // cannot happen below 2^45 symbols; refuse anyway
            path[c] = path[order[i]] | (uint64_t{static_cast<uint64_t>(side)} << (depth[c] - 1));
            order.push_back(c);
        }
    }
    if (order.size() > 65535) return t;
    t.nodes.resize(order.size() * KPAQ_NODE_SIZE);
    for (size_t i = 0; i < order.size(); ++i) {
        const node_t& n = pool[order[i]];
        uint16_t first, second;
        if (n.code >= 0) {
            first = 0;
            second = SymbolOf(n.code);
            if (withCodes) t.code[n.code] = path[order[i]];
            t.bits[n.code] = static_cast<uint8_t>(depth[order[i]]);
        } else {
            first = static_cast<uint16_t>(index[n.child[0]] - static_cast<int32_t>(i));
            second = static_cast<uint16_t>(index[n.child[1]] - static_cast<int32_t>(i));
        }
        PutLE16(&t.nodes[KPAQ_NODE_SIZE * i], first);
        PutLE16(&t.nodes[KPAQ_NODE_SIZE * i + 2], second);
    }
    t.ok = true;
    return t;
}

struct result_t {
    std::vector<uint8_t> steps;    // as Parse leaves them
    std::vector<uint32_t> counts;  // uses of each code
    uint32_t symbols = 0;
    tree_t tree;
    size_t size = SIZE_MAX;  // bytes of the member these steps and this tree make
};

// The code of the steps a parse from the start lands on, and the member it makes.
void Evaluate(const member_t& m, result_t& r) {
    r.counts.assign(CODES, 0);
    r.symbols = 0;
    for (int32_t j = 0; j < m.size; j += r.steps[static_cast<size_t>(j)] & ~MATCHED) {
        ++r.counts[CodeAt(m.data, j, r.steps[static_cast<size_t>(j)])];
        ++r.symbols;
    }
    r.tree = BuildTree(m, r.counts);
    r.size = SIZE_MAX;
    if (!r.tree.ok) return;
    uint64_t bits = 0;
    m.ForEachCode([&](int c) { bits += uint64_t{r.counts[c]} * r.tree.bits[c]; });
    // A tree of one leaf reads no bits, but the decoder only starts while a byte is left.
    r.size = KPAQ_MEMBER_HEADER + r.tree.nodes.size() +
             std::max<size_t>(static_cast<size_t>((bits + 7) / 8), 1);
}

// Parses under the prices into the spare result and keeps it as the best when it makes a
// smaller member; the spare's buffers are reused from parse to parse. False when the parse
// or its code failed.
bool Try(const member_t& m, const prices_t& prices, result_t& spare, result_t& best, bool& better) {
    better = false;
    if (!Parse(m, prices, spare.steps)) return false;
    Evaluate(m, spare);
    if (!spare.tree.ok) return false;
    if (spare.size < best.size) {
        std::swap(spare, best);
        better = true;
    }
    return true;
}

std::vector<uint8_t> Emit(const member_t& m, const result_t& r) {
    const tree_t& tree = r.tree;
    std::vector<uint8_t> out(KPAQ_MEMBER_HEADER);
    out.reserve(r.size);
    PutLE32(&out[KPAQ_SYMBOL_COUNT], r.symbols);
    PutLE16(&out[KPAQ_NODE_COUNT], static_cast<uint32_t>(tree.nodes.size() / KPAQ_NODE_SIZE));
    out.insert(out.end(), tree.nodes.begin(), tree.nodes.end());
    uint64_t acc = 0;
    int filled = 0;
    for (int32_t j = 0; j < m.size; j += r.steps[static_cast<size_t>(j)] & ~MATCHED) {
        const int c = CodeAt(m.data, j, r.steps[static_cast<size_t>(j)]);
        uint64_t code = tree.code[c];
        int n = tree.bits[c];
        while (n > 0) {
            const int take = std::min(n, 32);
            acc |= (code & ((uint64_t{1} << take) - 1)) << filled;
            filled += take;
            code >>= take;
            n -= take;
            while (filled >= 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc >>= 8;
                filled -= 8;
            }
        }
    }
    if (filled > 0) out.push_back(static_cast<uint8_t>(acc));
    // A tree of one leaf reads no bits, but the decoder only starts while a byte is left.
    if (out.size() == KPAQ_MEMBER_HEADER + tree.nodes.size()) out.push_back(0);
    return out;
}

// Alternates between the cheapest parse under the prices and prices taken from that
// parse's code. A symbol pays its code and its share of the table space it takes,
// tableBits over its uses; an unused one is priced as if it joined at about the depth of
// the rarest, with the whole table space for a single use. The smallest member met on the
// way is kept. Prices follow from the counts alone, so a parse that uses every code as
// often as the one before has reached the end: each further pass would repeat it.
void Explore(const member_t& m, uint32_t tableBits, result_t& spare, result_t& best) {
    // First guess: a byte costs eight bits, anything longer a little more.
    prices_t prices;
    m.ForEachCode([&](int c) { prices.code[c] = (c < FIRST_RUN ? 8 : 12) * PRICE_SCALE; });
    prices.Lay(m);
    std::vector<uint32_t> last;
    for (int pass = 0; pass < PASSES; ++pass) {
        bool better = false;
        if (!Try(m, prices, spare, best, better)) return;
        const result_t& r = better ? best : spare;
        if (r.counts == last) return;
        last = r.counts;
        uint32_t deepest = 1;
        m.ForEachCode([&](int c) { deepest = std::max<uint32_t>(deepest, r.tree.bits[c]); });
        m.ForEachCode([&](int c) {
            prices.code[c] =
                r.counts[c] ? r.tree.bits[c] * PRICE_SCALE + tableBits * PRICE_SCALE / r.counts[c]
                            : (deepest + 1 + tableBits) * PRICE_SCALE;
        });
        prices.Lay(m);
    }
}

// Exact prices of the present code, and only its codes.
void CodePrices(const member_t& m, const result_t& r, prices_t& prices) {
    m.ForEachCode(
        [&](int c) { prices.code[c] = r.counts[c] ? r.tree.bits[c] * PRICE_SCALE : FORBIDDEN; });
    prices.Lay(m);
}

// The parse found under the present code's exact prices costs no more under that code
// than the present one, and the code built for it costs less still: each round can only
// shrink the member, and it ends when a round does not.
void Polish(const member_t& m, result_t& spare, result_t& best) {
    prices_t prices;
    for (int round = 0; round < PASSES; ++round) {
        CodePrices(m, best, prices);
        bool better = false;
        if (!Try(m, prices, spare, best, better) || !better) return;
    }
}

// Rare symbols pay most of their table space for a few uses: each is left out in turn,
// rarest first, and stays out when the whole member shrinks without it. A literal cannot
// go where its byte first appears outside a run (nothing before it can be copied), so
// such literals are not tried.
void DropRare(const member_t& m, result_t& spare, result_t& best) {
    bool needed[256] = {};
    bool seen[256] = {};
    for (int32_t j = 0; j < m.size; ++j) {
        const uint8_t b = m.data[j];
        if (seen[b]) continue;
        seen[b] = true;
        needed[b] = j + KPAQ_MIN_LENGTH > m.size || m.data[j + 1] != b || m.data[j + 2] != b;
    }
    std::vector<int> rare;
    for (uint32_t uses = 1; uses <= RARE_USES; ++uses) {
        m.ForEachCode([&](int c) {
            if (best.counts[c] == uses && !(c < FIRST_RUN && needed[c])) rare.push_back(c);
        });
    }
    if (rare.size() > RARE_TRIES) rare.resize(RARE_TRIES);
    prices_t prices;
    CodePrices(m, best, prices);
    for (int c : rare) {
        if (prices.code[c] == FORBIDDEN) continue;  // already gone with an earlier one
        const uint32_t kept = prices.code[c];
        prices.code[c] = FORBIDDEN;
        prices.Lay(m);
        bool better = false;
        Try(m, prices, spare, best, better);
        if (better) {
            CodePrices(m, best, prices);
        } else {
            prices.code[c] = kept;
        }
    }
}

}  // namespace

const char* KpaqFastestKernel() {
    return HasAvx2() ? "avx2" : "plain";
}

bool EncodeMember(const uint8_t* data, int32_t size, std::vector<uint8_t>& out,
                  kpaqkernel_t kernel) {
    out.clear();
    if (!data || size <= 0) return false;
    const member_t m(data, size, kernel == kpaqkernel_t::FASTEST && HasAvx2());
    // The pricing settles in a slightly different place for each table price; the
    // smaller is kept.
    result_t best, spare;
    for (const uint32_t tableBits : {TABLE_BITS, TABLE_BITS * 3 / 2})
        Explore(m, tableBits, spare, best);
    if (best.size == SIZE_MAX) return false;
    Polish(m, spare, best);
    DropRare(m, spare, best);
    spare = result_t{};  // its buffers are not needed for the output
    if (best.size >= static_cast<size_t>(size)) return false;
    best.tree = BuildTree(m, best.counts, true);  // the same tree, now with its codes
    out = Emit(m, best);
    return true;
}
