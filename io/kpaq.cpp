// The KPAQ member decoder. Every compressed member of kw3.paq comes through it while the
// show loads, and its shape follows what bench/io_kpaq.cpp measured: change it with the
// benchmark at hand.
#include "io/kpaq.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/errorlog.h"
#include "io/endian.h"

namespace {

// The log names the archive module, as it always has.
constexpr const char* MODULE = "binfpaq";

// Codes are looked up LOOKUP_BITS at a time; longer ones go on bit by bit. A wider table
// would take fewer of those walks but be slower: the context table's scattered stores push
// its lines out of the first-level cache, and every symbol waits for its lookup.
constexpr int LOOKUP_BITS = 10;
static_assert(5 * LOOKUP_BITS <= 56, "a top-up of the bit buffer serves five lookups");
constexpr int32_t CONTEXT_ENTRIES = 65536;

// A lookup entry: the bits the walk used (bits 0-7), what it met (8-15), and the symbol of
// a leaf or the node where a long walk goes on (16-31). A literal is kind 0, so that one
// test of the middle byte tells the common case, and the low byte is the shift itself.
enum : uint32_t { WALK_LITERAL = 0, WALK_LEAF = 1, WALK_ON = 2, WALK_OUT = 3 };

constexpr uint32_t WalkEntry(uint32_t value, uint32_t bits, uint32_t kind) {
    return bits | kind << 8 | value << 16;
}

// The context tables live from member to member. An entry holds a position plus the
// member's base, and a value below the base or at least "limit" above it is "none":
// - a member of fewer than 65535 bytes takes a tagged table, whose base is the member's
//   number times 65536, so that no entry of an earlier member counts and nothing needs to
//   be cleared between members (only when the numbers wrap, after 65535 members);
// - a larger member takes a plain table of positions, every entry "none" (all bits set)
//   before and after; it puts back only what it wrote where that is cheaper than a fill.
struct contexttables_t {
    uint32_t* tagged = nullptr;
    uint32_t* plain = nullptr;
    uint32_t member = 0;  // the last member's number in the tagged table
    ~contexttables_t() {
        delete[] tagged;
        delete[] plain;
    }
};
thread_local contexttables_t contextTables;

constexpr uint32_t PLAIN_NONE = 0xFFFFFFFFu;
constexpr uint32_t TAGGED_LIMIT = 0xFFFF;  // a member's positions, and its "none" below them

uint32_t* NewTable(uint8_t fill) {
    auto* table = new (std::nothrow) uint32_t[CONTEXT_ENTRIES];
    if (table) std::memset(table, fill, CONTEXT_ENTRIES * sizeof(uint32_t));
    return table;
}

// The tagged table with the base of a new member, or null without memory.
uint32_t* TaggedTable(uint32_t& base) {
    contexttables_t& t = contextTables;
    if (!t.tagged && !(t.tagged = NewTable(0))) return nullptr;
    if (++t.member > 0xFFFF) {
        std::memset(t.tagged, 0, CONTEXT_ENTRIES * sizeof(uint32_t));
        t.member = 1;
    }
    base = t.member << 16;
    return t.tagged;
}

uint32_t* PlainTable() {
    contexttables_t& t = contextTables;
    if (!t.plain) t.plain = NewTable(0xFF);
    return t.plain;
}

// Puts back to "none" every entry of the plain table that producing the first j bytes of
// content wrote: the same hashes once more, or the whole table where that is cheaper
// (scattered stores cost far more each than the stores of a straight fill).
void EmptyPlainTable(uint32_t* table, const uint8_t* content, int32_t j) {
    if (j > CONTEXT_ENTRIES / 32) {
        std::memset(table, 0xFF, CONTEXT_ENTRIES * sizeof(uint32_t));
        return;
    }
    uint32_t prev1 = 0, prev2 = 0;
    for (int32_t q = 0; q < j; ++q) {
        const uint32_t x = content[q];
        table[PaqContextHash(prev2, prev1, x)] = PLAIN_NONE;
        prev2 = prev1;
        prev1 = x;
    }
}

// length bytes at to, each a copy of the byte distance (at least 1) before it, so that a
// copy from close behind repeats a pattern. room is how far the content goes on from to.
void CopyMatch(uint8_t* to, int32_t distance, int32_t length, int32_t room) {
    const uint8_t* from = to - distance;
    if (distance == 1) {
        std::memset(to, from[0], static_cast<size_t>(length));
        return;
    }
    // Past the end as far as a whole word where there is room: later bytes overwrite it.
    if (length + 8 > room) {
        for (int32_t t = 0; t < length; ++t) to[t] = from[t];
        return;
    }
    // A multiple of the distance of at least 8: once that many bytes are there, words can
    // be copied from that far back without reading what they write.
    const int32_t step = distance >= 8 ? distance : distance * ((8 + distance - 1) / distance);
    int32_t t = 0;
    if (step != distance) {
        for (; t < step && t < length; ++t) to[t] = from[t];
    }
    for (; t < length; t += 8) std::memcpy(to + t, to + t - step, 8);
}

class decoder_t {
  public:
    decoder_t(const uint8_t* stored, int32_t storedSize, uint8_t* content, int32_t size)
        : stored(stored), content(content), size(size), storedSize(storedSize) {}

    bool Run() {
        symbols = GetLE32(stored + KPAQ_SYMBOL_COUNT);
        nodeCount = GetLE16(stored + KPAQ_NODE_COUNT);
        nodes = stored + KPAQ_MEMBER_HEADER;
        const int64_t treeEnd = KPAQ_MEMBER_HEADER + KPAQ_NODE_SIZE * int64_t{nodeCount};
        // Without a byte of bit stream the loop ends before its first symbol, and no node is
        // read: only an empty member of no symbols is whole then.
        if (treeEnd >= storedSize) return size == 0 && symbols == 0;
        if (size == 0 || symbols == 0) return size == 0 && symbols == 0;
        if (nodeCount > 0 && GetLE16(nodes) == 0) return OneLeaf(GetLE16(nodes + 2));

        BuildLookup();
        if (size < static_cast<int32_t>(TAGGED_LIMIT)) {
            uint32_t base = 0;
            uint32_t* table = TaggedTable(base);
            int32_t produced = 0;
            return table && Decode<true>(table, base, treeEnd * 8, produced);
        }
        uint32_t* table = PlainTable();
        if (!table) return false;
        int32_t produced = 0;
        const bool ok = Decode<false>(table, 0, treeEnd * 8, produced);
        EmptyPlainTable(table, content, produced);
        return ok;
    }

  private:
    // Every code walked once from the root, as far as LOOKUP_BITS bits: a walk that ends in
    // a leaf or leaves the node table after d bits fills the entries of all indexes whose
    // low d bits are its path; one still inside the tree after LOOKUP_BITS bits goes on
    // from the node it reached.
    void BuildLookup() {
        struct pending_t {
            uint32_t node, path, depth;
        };
        pending_t stack[2 * LOOKUP_BITS + 2];
        int top = 0;
        stack[top++] = {0, 0, 0};
        constexpr uint32_t entries = 1u << LOOKUP_BITS;
        const auto fill = [&](uint32_t path, uint32_t depth, uint32_t entry) {
            for (uint32_t i = path; i < entries; i += 1u << depth) lookup[i] = entry;
        };
        while (top > 0) {
            const pending_t p = stack[--top];
            if (p.node >= nodeCount) {
                fill(p.path, p.depth, WalkEntry(0, p.depth, WALK_OUT));
                continue;
            }
            const uint8_t* n = nodes + KPAQ_NODE_SIZE * p.node;
            const uint16_t first = GetLE16(n);
            if (first == 0) {
                // A literal's entry holds only the byte it produces: the symbol's middle
                // bits mean nothing for a literal.
                const uint16_t symbol = GetLE16(n + 2);
                fill(p.path, p.depth,
                     KpaqKind(symbol) != kpaqkind_t::LITERAL
                         ? WalkEntry(symbol, p.depth, WALK_LEAF)
                         : WalkEntry(KpaqByte(symbol), p.depth, WALK_LITERAL));
                continue;
            }
            if (p.depth == LOOKUP_BITS) {
                lookup[p.path] = WalkEntry(p.node, p.depth, WALK_ON);
                continue;
            }
            stack[top++] = {(p.node + first) & 0xFFFFu, p.path, p.depth + 1};
            stack[top++] = {(p.node + GetLE16(n + 2)) & 0xFFFFu, p.path | 1u << p.depth,
                            p.depth + 1};
        }
    }

    // The walk bit by bit from node; false when it leaves the node table or runs out of bits.
    bool Walk(uint32_t node, int64_t& bit, uint32_t& symbol) const {
        const int64_t bitEnd = int64_t{storedSize} * 8;
        for (;;) {
            if (node >= nodeCount) return false;
            const uint8_t* n = nodes + KPAQ_NODE_SIZE * node;
            const uint16_t first = GetLE16(n);
            if (first == 0) {
                symbol = GetLE16(n + 2);
                return true;
            }
            if (bit >= bitEnd) return false;
            const int b = (stored[bit >> 3] >> (bit & 7)) & 1;
            ++bit;
            node = (node + (b ? GetLE16(n + 2) : first)) & 0xFFFFu;
        }
    }

    // The member's symbols in order, each walk at least one bit long. Everything the loop
    // touches is a local, so the byte stores cannot make the compiler reload it.
    // A position q goes into the table as base + q, so that base - 1 is "none" as well.
    // The plain table's base is 0, a constant of its instance.
    template <bool TAGGED>
    bool Decode(uint32_t* const table, const uint32_t tagBase, int64_t start, int32_t& produced) {
        const uint32_t base = TAGGED ? tagBase : 0;
        constexpr uint32_t limit = TAGGED ? TAGGED_LIMIT : PLAIN_NONE;
        const uint8_t* const in = stored;
        uint8_t* const out = content;
        const uint32_t* const look = lookup;
        constexpr uint32_t mask = (1u << LOOKUP_BITS) - 1;
        const int64_t bitEnd = int64_t{storedSize} * 8;
        const int32_t n = size;
        // The context: the last two bytes produced and the hash of the last three. The
        // position where those three end (always j - 1) goes into the table only when the
        // next byte is produced, or a match needs the table: until then the table still
        // holds the prediction, where the last three ended before. Only a match reads it,
        // so a literal costs one store instead of a load and a store. Before the first
        // byte the store writes base - 1, which is "none".
        uint32_t prev1 = 0, prev2 = 0, hash = 0;
        int32_t j = 0;
        uint32_t left = symbols;
        // One output byte: stored, and the context updated with it.
        const auto produce = [&](uint32_t x) __attribute__((always_inline)) {
            out[j] = static_cast<uint8_t>(x);
            table[hash] = base + static_cast<uint32_t>(j - 1);
            hash = PaqContextHash(prev2, prev1, x);
            prev2 = prev1;
            prev1 = x;
            ++j;
        };
        // Everything after the walk for a symbol other than a literal from the lookup;
        // false when the symbol ends the decoding.
        const auto take = [&](uint32_t symbol) __attribute__((always_inline)) {
            --left;
            const kpaqkind_t kind = KpaqKind(symbol);
            if (kind == kpaqkind_t::LITERAL) {
                produce(KpaqByte(symbol));
                return true;
            }
            if (kind == kpaqkind_t::NOTHING) return true;
            const int32_t length = KpaqLength(symbol);
            int32_t predicted = -1;
            if (kind == kpaqkind_t::MATCH) {
                const uint32_t was = table[hash] - base;
                predicted = was < limit ? static_cast<int32_t>(was) : -1;
                if (predicted < 0) {
                    ReportError(ERR_FAILURE, MODULE, "hashlookup failed");
                    return false;
                }
            }
            if (length > n - j) return false;
            if (kind == kpaqkind_t::RUN) {
                const uint32_t x = KpaqByte(symbol);
                // From the third byte on, every byte of a run has the same context, so only
                // the last two updates of the table survive.
                int32_t t = 0;
                for (; t < 3 && t < length; ++t) produce(x);
                if (t < length) {
                    const int32_t rest = length - t;
                    std::memset(out + j, static_cast<int>(x), static_cast<size_t>(rest));
                    j += rest;
                    // The context is the three bytes x already, and the last byte's
                    // prediction is the byte before it.
                    table[hash] = base + static_cast<uint32_t>(j - 2);
                }
                return true;
            }
            const int32_t at = j;
            const int32_t end = at + length - 1;  // the last byte
            const int32_t distance = at - (predicted + 1);
            CopyMatch(out + at, distance, length, n - at);
            // Then the context of every copied byte but the last, whose position stays
            // pending. A copy from d bytes back is periodic with period d, and so are the
            // contexts from its third byte on: of those only the last d positions can
            // remain in the table, as each of the others has the same context d bytes later.
            table[hash] = base + static_cast<uint32_t>(at - 1);
            const auto store = [&](int32_t q) {
                table[PaqContextHash(out[q - 2], out[q - 1], out[q])] =
                    base + static_cast<uint32_t>(q);
            };
            int32_t q = at;
            if (distance < length) {
                for (; q < at + 2 && q < end; ++q) store(q);
                q = std::max(q, end - distance);
            }
            for (; q < end; ++q) store(q);
            prev2 = out[end - 1];
            prev1 = out[end];
            hash = PaqContextHash(out[end - 2], prev2, prev1);
            j = end + 1;
            return true;
        };

        // While 8 bytes can be loaded at the next unread byte: the bits in a 64-bit buffer,
        // topped up to at least 56, enough for five lookups of at most LOOKUP_BITS each. Bits
        // above the count are stream bits already or zero, so a top-up may lay the same
        // bits over them again.
        const uint8_t* next = in + start / 8;
        const uint8_t* const lastLoad = in + storedSize - 8;  // the stream is not empty
        uint64_t buffer = 0;
        uint32_t available = 0;
        uint32_t e = 0;
        const auto refill = [&]() __attribute__((always_inline)) {
            buffer |= GetLE64(next) << available;
            next += (63 - available) >> 3;
            available |= 56;
        };
        const auto lookUp = [&]() __attribute__((always_inline)) {
            e = look[buffer & mask];
            buffer >>= e & 63;
            available -= e & 63;
        };
        // One lookup that is a literal, produced; false leaves any other entry in e.
        const auto literal = [&]() __attribute__((always_inline)) {
            lookUp();
            if ((e & 0xFF00u) != 0) return false;
            produce(e >> 16);
            return true;
        };
        bool failed = false;
        int64_t tailBit = -1;  // where the tail starts when a long code ended near the end
        while (next <= lastLoad && j < n && left != 0) {
            // Literals five at a time while five more fit in the content and the count:
            // the checks and the top-up are then off the path from one lookup to the next.
            const int32_t from = j;
            const int64_t stop = j + std::min<int64_t>(n - j, left) - 4;
            bool other = false;
            while (j < stop && next <= lastLoad) {
                refill();
                if (!literal() || !literal() || !literal() || !literal() || !literal()) {
                    other = true;
                    break;
                }
            }
            left -= static_cast<uint32_t>(j - from);
            if (!other) {
                if (next > lastLoad || j >= n || left == 0) break;
                refill();
                if (literal()) {
                    --left;
                    continue;
                }
            }
            const uint32_t kind = (e >> 8) & 0xFFu;
            if (kind == WALK_OUT) {
                failed = true;
                break;
            }
            uint32_t symbol = e >> 16;
            if (kind == WALK_ON) {
                // A long code: on bit by bit from memory, then the buffer starts afresh at
                // the byte the walk ended in.
                int64_t bit = (next - in) * 8 - available;
                if (!Walk(symbol, bit, symbol)) {
                    failed = true;
                    break;
                }
                next = in + (bit >> 3);
                if (next > lastLoad) {
                    if (!take(symbol)) failed = true;
                    tailBit = bit;
                    break;
                }
                buffer = GetLE64(next) >> (bit & 7);
                available = 56 - static_cast<uint32_t>(bit & 7);
                next += 7;
            }
            if (!take(symbol)) {
                failed = true;
                break;
            }
        }
        // The last bytes: each bit read from memory where it lies.
        int64_t bit = tailBit >= 0 ? tailBit : (next - in) * 8 - available;
        if (!failed) {
            while (bit < bitEnd && j < n && left != 0) {
                uint32_t symbol;
                if (!Walk(0, bit, symbol) || !take(symbol)) {
                    failed = true;
                    break;
                }
            }
        }
        produced = j;
        return !failed && j == n && left == 0;
    }

    // A tree that is a single leaf reads no bits: every symbol of the member is this one.
    // Producing them all at once keeps a tiny member that claims a huge size from costing a
    // table update per byte. The loop runs (size and symbols are not 0).
    bool OneLeaf(uint16_t symbol) const {
        const int64_t remaining = symbols;
        const int64_t room = size;
        const auto x = static_cast<int>(KpaqByte(symbol));
        switch (KpaqKind(symbol)) {
            case kpaqkind_t::LITERAL: {  // one byte each, until the symbols or the room run out
                const int64_t n = std::min(remaining, room);
                std::memset(content, x, static_cast<size_t>(n));
                return n == room && n == remaining;
            }
            case kpaqkind_t::NOTHING: return false;  // nothing is ever produced
            case kpaqkind_t::RUN: {  // a run of L each; one that does not fit fails the member
                const int64_t length = KpaqLength(symbol);
                if (remaining > room / length) return false;
                std::memset(content, x, static_cast<size_t>(remaining * length));
                return remaining * length == room;
            }
            case kpaqkind_t::MATCH:
            default:  // a match before anything was produced has no prediction
                ReportError(ERR_FAILURE, MODULE, "hashlookup failed");
                return false;
        }
    }

    const uint8_t* stored;
    uint8_t* content;
    int32_t size;
    int32_t storedSize;
    uint32_t symbols = 0;
    uint32_t nodeCount = 0;
    const uint8_t* nodes = nullptr;
    uint32_t lookup[1u << LOOKUP_BITS];
};

}  // namespace

bool DecodeMember(const uint8_t* stored, int32_t storedSize, uint8_t* content, int32_t size) {
    // A shorter block holds no header to read the symbol and node counts from.
    if (!stored || !content || storedSize < KPAQ_MEMBER_HEADER || size < 0) return false;
    decoder_t decoder(stored, storedSize, content, size);
    return decoder.Run();
}
