#include "kpaq/paqencoder.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "io/endian.h"
#include "io/kpaq.h"

namespace {

constexpr int SYMBOLS = 65536;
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

uint16_t Literal(uint8_t b) {
    return KpaqSymbol(kpaqkind_t::LITERAL, b);
}
uint16_t Run(int length, uint8_t b) {
    return KpaqSymbol(kpaqkind_t::RUN, b, length);
}
uint16_t Match(int length) {
    return KpaqSymbol(kpaqkind_t::MATCH, 0, length);
}

// Where the decoder's context will point before it produces byte j. It depends only on
// the bytes produced so far, never on how they were coded, so it can be worked out once.
std::vector<int32_t> Predictions(const uint8_t* data, int32_t size) {
    std::vector<int32_t> table(65536, -1);
    std::vector<int32_t> predicted(static_cast<size_t>(size) + 1, -1);
    uint32_t prev1 = 0, prev2 = 0;
    int32_t p = -1;
    for (int32_t q = 0; q < size; ++q) {
        predicted[q] = p;
        const uint32_t x = data[q];
        const uint32_t h = PaqContextHash(prev2, prev1, x);
        p = table[h];
        table[h] = q;
        prev2 = prev1;
        prev1 = x;
    }
    predicted[size] = p;
    return predicted;
}

// The price of a symbol that must not be used, and the cost of a place that cannot be
// reached without one.
constexpr uint32_t FORBIDDEN = UINT32_MAX;
constexpr uint64_t UNREACHABLE = UINT64_MAX / 4;

struct Step {
    uint16_t symbol;
    uint8_t length;
};

struct Tree {
    std::vector<uint8_t> nodes;  // as the member stores them
    std::vector<uint64_t> code;  // per symbol: bits from the root, first bit lowest
    std::vector<uint8_t> bits;   // per symbol: code length, 0 when unused
    bool ok = false;
};

Tree BuildTree(const std::vector<uint32_t>& counts) {
    Tree t;
    t.code.assign(SYMBOLS, 0);
    t.bits.assign(SYMBOLS, 0);
    struct Node {
        uint64_t weight;
        int32_t child[2];
        int32_t symbol;
    };
    std::vector<Node> pool;
    using item = std::pair<uint64_t, int32_t>;
    std::priority_queue<item, std::vector<item>, std::greater<>> heap;
    for (int s = 0; s < SYMBOLS; ++s) {
        if (!counts[s]) continue;
        pool.push_back({counts[s], {-1, -1}, s});
        heap.push({counts[s], static_cast<int32_t>(pool.size() - 1)});
    }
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
        const Node& n = pool[order[i]];
        if (n.symbol >= 0) continue;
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
        const Node& n = pool[order[i]];
        uint16_t first, second;
        if (n.symbol >= 0) {
            first = 0;
            second = static_cast<uint16_t>(n.symbol);
            t.code[n.symbol] = path[order[i]];
            t.bits[n.symbol] = static_cast<uint8_t>(depth[order[i]]);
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

// The cheapest sequence of literals, runs and matches under the given symbol costs,
// found backwards from the end. A FORBIDDEN symbol is never chosen; when the data cannot be
// parsed without one, the result is empty.
std::vector<Step> Parse(const uint8_t* data, int32_t size, const std::vector<int32_t>& predicted,
                        const std::vector<uint32_t>& cost) {
    std::vector<uint64_t> best(static_cast<size_t>(size) + 1, 0);
    std::vector<Step> choice(static_cast<size_t>(size));
    int32_t runEnd = size;  // first position after the run of equal bytes containing j
    for (int32_t j = size - 1; j >= 0; --j) {
        if (j + 1 < size && data[j + 1] != data[j]) runEnd = j + 1;
        Step pick{Literal(data[j]), 1};
        uint64_t pickCost = UNREACHABLE;
        if (cost[pick.symbol] != FORBIDDEN)
            pickCost = std::min(UNREACHABLE, cost[pick.symbol] + best[j + 1]);
        const int32_t room = std::min<int32_t>(KPAQ_MAX_LENGTH, size - j);
        const int32_t run = std::min(room, runEnd - j);
        for (int32_t length = KPAQ_MIN_LENGTH; length <= run; ++length) {
            const uint16_t s = Run(length, data[j]);
            if (cost[s] == FORBIDDEN) continue;
            const uint64_t c = cost[s] + best[j + length];
            if (c <= pickCost) {
                pickCost = c;
                pick = {s, static_cast<uint8_t>(length)};
            }
        }
        const int32_t p = predicted[j];
        if (p >= 0) {
            int32_t match = 0;
            while (match < room && data[p + 1 + match] == data[j + match]) ++match;
            for (int32_t length = KPAQ_MIN_LENGTH; length <= match; ++length) {
                const uint16_t s = Match(length);
                if (cost[s] == FORBIDDEN) continue;
                const uint64_t c = cost[s] + best[j + length];
                if (c <= pickCost) {
                    pickCost = c;
                    pick = {s, static_cast<uint8_t>(length)};
                }
            }
        }
        best[j] = pickCost;
        choice[j] = pick;
    }
    std::vector<Step> steps;
    if (best[0] >= UNREACHABLE) return steps;
    for (int32_t j = 0; j < size; j += choice[j].length) steps.push_back(choice[j]);
    return steps;
}

std::vector<uint8_t> Emit(const std::vector<Step>& steps, const Tree& tree) {
    std::vector<uint8_t> out(KPAQ_MEMBER_HEADER);
    PutLE32(&out[KPAQ_SYMBOL_COUNT], static_cast<uint32_t>(steps.size()));
    PutLE16(&out[KPAQ_NODE_COUNT], static_cast<uint32_t>(tree.nodes.size() / KPAQ_NODE_SIZE));
    out.insert(out.end(), tree.nodes.begin(), tree.nodes.end());
    uint64_t acc = 0;
    int filled = 0;
    for (const Step& step : steps) {
        uint64_t code = tree.code[step.symbol];
        int n = tree.bits[step.symbol];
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

struct Result {
    std::vector<Step> steps;
    std::vector<uint32_t> counts;  // uses of each symbol
    Tree tree;
    size_t size = SIZE_MAX;  // bytes of the member these steps and this tree make
};

Result Evaluate(std::vector<Step> steps) {
    Result r;
    if (steps.empty()) return r;
    r.counts.assign(SYMBOLS, 0);
    for (const Step& s : steps) ++r.counts[s.symbol];
    r.tree = BuildTree(r.counts);
    if (!r.tree.ok) return r;
    uint64_t bits = 0;
    for (int s = 0; s < SYMBOLS; ++s) bits += uint64_t{r.counts[s]} * r.tree.bits[s];
    // A tree of one leaf reads no bits, but the decoder only starts while a byte is left.
    r.size = KPAQ_MEMBER_HEADER + r.tree.nodes.size() +
             std::max<size_t>(static_cast<size_t>((bits + 7) / 8), 1);
    r.steps = std::move(steps);
    return r;
}

// Alternates between the cheapest parse under the prices and prices taken from that
// parse's code. A symbol pays its code and its share of the table space it takes,
// tableBits over its uses; an unused one is priced as if it joined at about the depth of
// the rarest, with the whole table space for a single use. The smallest member met on the
// way is the result.
Result Explore(const uint8_t* data, int32_t size, const std::vector<int32_t>& predicted,
               uint32_t tableBits) {
    // First guess: a byte costs eight bits, anything longer a little more.
    std::vector<uint32_t> cost(SYMBOLS, 12 * PRICE_SCALE);
    for (int b = 0; b < 256; ++b) cost[Literal(static_cast<uint8_t>(b))] = 8 * PRICE_SCALE;
    Result best;
    for (int pass = 0; pass < PASSES; ++pass) {
        Result r = Evaluate(Parse(data, size, predicted, cost));
        if (!r.tree.ok) break;
        uint32_t deepest = 1;
        for (int s = 0; s < SYMBOLS; ++s) deepest = std::max<uint32_t>(deepest, r.tree.bits[s]);
        for (int s = 0; s < SYMBOLS; ++s) {
            cost[s] = r.counts[s]
                          ? r.tree.bits[s] * PRICE_SCALE + tableBits * PRICE_SCALE / r.counts[s]
                          : (deepest + 1 + tableBits) * PRICE_SCALE;
        }
        if (r.size < best.size) best = std::move(r);
    }
    return best;
}

// Exact prices of the present code, and only its symbols.
std::vector<uint32_t> CodePrices(const Result& r) {
    std::vector<uint32_t> cost(SYMBOLS, FORBIDDEN);
    for (int s = 0; s < SYMBOLS; ++s)
        if (r.counts[s]) cost[s] = r.tree.bits[s] * PRICE_SCALE;
    return cost;
}

// The parse found under the present code's exact prices costs no more under that code
// than the present one, and the code built for it costs less still: each round can only
// shrink the member, and it ends when a round does not.
void Polish(const uint8_t* data, int32_t size, const std::vector<int32_t>& predicted,
            Result& best) {
    for (int round = 0; round < PASSES; ++round) {
        Result r = Evaluate(Parse(data, size, predicted, CodePrices(best)));
        if (r.size >= best.size) return;
        best = std::move(r);
    }
}

// Rare symbols pay most of their table space for a few uses: each is left out in turn,
// rarest first, and stays out when the whole member shrinks without it. A literal cannot
// go where its byte first appears outside a run (nothing before it can be copied), so
// such literals are not tried.
void DropRare(const uint8_t* data, int32_t size, const std::vector<int32_t>& predicted,
              Result& best) {
    bool needed[256] = {};
    bool seen[256] = {};
    for (int32_t j = 0; j < size; ++j) {
        const uint8_t b = data[j];
        if (seen[b]) continue;
        seen[b] = true;
        needed[b] = j + KPAQ_MIN_LENGTH > size || data[j + 1] != b || data[j + 2] != b;
    }
    std::vector<int> rare;
    for (uint32_t uses = 1; uses <= RARE_USES; ++uses) {
        for (int s = 0; s < SYMBOLS; ++s) {
            if (best.counts[s] == uses && !(s < 256 && needed[s])) rare.push_back(s);
        }
    }
    if (rare.size() > RARE_TRIES) rare.resize(RARE_TRIES);
    std::vector<uint32_t> cost = CodePrices(best);
    for (int s : rare) {
        if (cost[s] == FORBIDDEN) continue;  // already gone with an earlier one
        const uint32_t kept = cost[s];
        cost[s] = FORBIDDEN;
        Result r = Evaluate(Parse(data, size, predicted, cost));
        if (r.size < best.size) {
            best = std::move(r);
            cost = CodePrices(best);
        } else {
            cost[s] = kept;
        }
    }
}

}  // namespace

bool EncodeMember(const uint8_t* data, int32_t size, std::vector<uint8_t>& out) {
    out.clear();
    if (!data || size <= 0) return false;
    const std::vector<int32_t> predicted = Predictions(data, size);
    // The pricing settles in a slightly different place for each table price; the
    // smaller is kept.
    Result best;
    for (const uint32_t tableBits : {TABLE_BITS, TABLE_BITS * 3 / 2}) {
        Result r = Explore(data, size, predicted, tableBits);
        if (r.size < best.size) best = std::move(r);
    }
    if (best.size == SIZE_MAX) return false;
    Polish(data, size, predicted, best);
    DropRare(data, size, predicted, best);
    std::vector<uint8_t> coded = Emit(best.steps, best.tree);
    if (coded.size() >= static_cast<size_t>(size)) return false;
    out.swap(coded);
    return true;
}
