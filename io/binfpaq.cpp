#include "io/binfpaq.h"

#include <algorithm>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/errorlog.h"
#include "io/subfile.h"

dosfile paqArchiveFile;
int32_t paqPresent = 0;
dosfile pakArchiveFile;
pakentry_t* pakDirectory = nullptr;
int32_t pakDirectoryCount = 0;

namespace {

constexpr const char* MODULE = "binfpaq";
constexpr uint32_t PAK_SIGNATURE = 0x4B434150;  // "PACK"

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(const char* a, const char* b, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// The part after the last ":", then after the last "\", then after the last "/".
const char* LastComponent(const char* name) {
    for (const char sep : {':', '\\', '/'}) {
        if (const char* p = std::strrchr(name, sep)) name = p + 1;
    }
    return name;
}

}  // namespace

uint32_t paqentry_t::Offset() const {
    return Le32(offset);
}
uint32_t paqentry_t::StoredSize() const {
    return Le32(storedSize);
}
uint32_t paqentry_t::Size() const {
    return Le32(size);
}
uint32_t pakentry_t::Offset() const {
    return Le32(offset);
}
uint32_t pakentry_t::Length() const {
    return Le32(length);
}

// --- the decoder -------------------------------------------------------------------------

namespace {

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

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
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
        symbols = Le32(stored);
        nodeCount = Le16(stored + 4);
        nodes = stored + 8;
        const int64_t treeEnd = 8 + 4 * int64_t{nodeCount};
        // Without a byte of bit stream the loop ends before its first symbol, and no node is
        // read: only an empty member of no symbols is whole then.
        if (treeEnd >= storedSize) return size == 0 && symbols == 0;
        if (size == 0 || symbols == 0) return size == 0 && symbols == 0;
        if (nodeCount > 0 && Le16(nodes) == 0) return OneLeaf(Le16(nodes + 2));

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
            const uint8_t* n = nodes + 4 * p.node;
            const uint16_t first = Le16(n);
            if (first == 0) {
                // A literal's entry holds only the byte it produces: the symbol's middle
                // bits mean nothing for a literal.
                const uint16_t symbol = Le16(n + 2);
                fill(p.path, p.depth,
                     symbol >> 14 ? WalkEntry(symbol, p.depth, WALK_LEAF)
                                  : WalkEntry(symbol & 0xFFu, p.depth, WALK_LITERAL));
                continue;
            }
            if (p.depth == LOOKUP_BITS) {
                lookup[p.path] = WalkEntry(p.node, p.depth, WALK_ON);
                continue;
            }
            stack[top++] = {(p.node + first) & 0xFFFFu, p.path, p.depth + 1};
            stack[top++] = {(p.node + Le16(n + 2)) & 0xFFFFu, p.path | 1u << p.depth, p.depth + 1};
        }
    }

    // The walk bit by bit from node; false when it leaves the node table or runs out of bits.
    bool Walk(uint32_t node, int64_t& bit, uint32_t& symbol) const {
        const int64_t bitEnd = int64_t{storedSize} * 8;
        for (;;) {
            if (node >= nodeCount) return false;
            const uint8_t* n = nodes + 4 * node;
            const uint16_t first = Le16(n);
            if (first == 0) {
                symbol = Le16(n + 2);
                return true;
            }
            if (bit >= bitEnd) return false;
            const int b = (stored[bit >> 3] >> (bit & 7)) & 1;
            ++bit;
            node = (node + (b ? Le16(n + 2) : first)) & 0xFFFFu;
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
            const uint32_t kind = symbol >> 14;
            if (kind == 0) {
                produce(symbol & 0xFFu);
                return true;
            }
            if (kind == 1) return true;
            const int32_t length = static_cast<int32_t>((symbol >> 8) & 63) + 3;
            int32_t predicted = -1;
            if (kind == 3) {
                const uint32_t was = table[hash] - base;
                predicted = was < limit ? static_cast<int32_t>(was) : -1;
                if (predicted < 0) {
                    ReportError(2, MODULE, "hashlookup failed");
                    return false;
                }
            }
            if (length > n - j) return false;
            if (kind == 2) {
                const uint32_t x = symbol & 0xFFu;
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
            buffer |= Load64(next) << available;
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
                buffer = Load64(next) >> (bit & 7);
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
        const auto x = static_cast<int>(symbol & 0xFFu);
        switch (symbol >> 14) {
            case 0: {  // one byte each, until the symbols or the room run out
                const int64_t n = std::min(remaining, room);
                std::memset(content, x, static_cast<size_t>(n));
                return n == room && n == remaining;
            }
            case 1: return false;  // nothing is ever produced
            case 2: {              // a run of L each; one that does not fit fails the member
                const int64_t length = ((symbol >> 8) & 63) + 3;
                if (remaining > room / length) return false;
                std::memset(content, x, static_cast<size_t>(remaining * length));
                return remaining * length == room;
            }
            default:  // a match before anything was produced has no prediction
                ReportError(2, MODULE, "hashlookup failed");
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
    // Fewer than 8 bytes hold no header to read the symbol and node counts from.
    if (!stored || !content || storedSize < 8 || size < 0) return false;
    decoder_t decoder(stored, storedSize, content, size);
    return decoder.Run();
}

// --- paq -----------------------------------------------------------------------------------

paq::paq()
    : header{},
      directory(nullptr),
      archiveValid(0),
      storedData(nullptr),
      archive(nullptr),
      entryCount(0) {}

paq::~paq() {
    close();
    releaseContent();
    releaseDirectory();
}

void paq::releaseContent() {
    delete[] storedData;
    storedData = nullptr;
}

void paq::releaseDirectory() {
    delete[] directory;
    directory = nullptr;
    entryCount = 0;
    archiveValid = 0;
}

const paqentry_t* paq::Entry(int32_t index) const {
    if (!archiveValid || index < 0 || index >= entryCount) return nullptr;
    return &directory[index];
}

int paq::setArchive(binfile* newArchive) {
    close();
    releaseContent();
    releaseDirectory();
    archive = newArchive;
    if (!archive || archive->seek(0) != 0) {
        ReportError(1, MODULE, "paq::setArchive: ERROR - archive file is not seekable");
        return 0;
    }
    if (archive->read(header, 8) < 8) {
        ReportError(1, MODULE, "paq::setArchive: ERROR - could not read archive header");
        return 0;
    }
    if (std::memcmp(header, "KPAQ", 4) != 0) {
        ReportError(1, MODULE, "paq::setArchive: ERROR - file doesn't seem to be in PAQ format");
        return 0;
    }
    const uint32_t count = Le32(header + 4);
    // A directory longer than what follows the header cannot be read whole; asking for
    // memory for it first would let a damaged count allocate without bound.
    const int64_t room = int64_t{archive->control(CTL_LENGTH, nullptr, 0)} - 8;
    if (count == 0 || int64_t{count} * PAQ_ENTRY_SIZE > room) {
        ReportError(1, MODULE, "paq::setArchive: ERROR - couldn't read archive directory");
        return 0;
    }
    directory = new (std::nothrow) paqentry_t[count + 1];
    if (!directory) {
        ReportError(1, MODULE, "paq::setArchive: ERROR - couldn't allocate directory structures");
        return 0;
    }
    std::memset(directory, 0, sizeof(paqentry_t) * (count + 1));
    const int32_t bytes = static_cast<int32_t>(count) * PAQ_ENTRY_SIZE;
    if (archive->read(directory, bytes) < bytes) {
        releaseDirectory();
        ReportError(1, MODULE, "paq::setArchive: ERROR - couldn't read archive directory");
        return 0;
    }
    entryCount = static_cast<int32_t>(count);
    archiveValid = 1;
    return 1;
}

int paq::openMember(const char* name) {
    close();
    releaseContent();
    if (!name) return -1;
    if (plainFile.open(name, 2) == 0) {
        const int32_t size = plainFile.control(CTL_LENGTH, nullptr, 0);
        auto* content = new (std::nothrow) uint8_t[size > 0 ? size : 1];
        if (!content) {
            plainFile.close();
            return -1;
        }
        // A file that delivers less than its length is served as far as it went.
        const int32_t got = plainFile.read(content, size);
        plainFile.close();
        return adopt(content, got);
    }
    if (!archiveValid) {
        ReportError(2, MODULE, "file %s not found!", name);
        return -1;
    }
    char wanted[PAQ_NAME + 1] = {};
    const char* last = LastComponent(name);
    // Only the first 13 bytes take part in the comparison.
    for (int i = 0; i < PAQ_NAME && last[i]; ++i) wanted[i] = Upper(last[i]);
    for (int32_t i = entryCount - 1; i >= 0; --i) {
        if (std::strncmp(directory[i].name, wanted, PAQ_NAME) == 0) return openEntry(i);
    }
    return -1;
}

int paq::openEntry(int32_t index) {
    close();
    releaseContent();
    const paqentry_t* entry = Entry(index);
    if (!entry || !archive) return -1;
    const bool compressed = (entry->flags & PAQ_COMPRESSED) != 0;
    const uint32_t offset = entry->Offset();
    const uint32_t storedSize = entry->StoredSize();
    const uint32_t size = entry->Size();
    const int64_t archiveLength = archive->control(CTL_LENGTH, nullptr, 0);
    // Stored bytes that lie past the end of the archive, or a content too large to
    // address, cannot be served whole.
    if (offset > archiveLength || storedSize > archiveLength - offset ||
        (compressed && size > static_cast<uint32_t>(PAQ_MEMBER_LIMIT))) {
        ReportError(2, MODULE, "failed. just FAILED.");
        return -1;
    }
    storedData = new (std::nothrow) uint8_t[storedSize > 0 ? storedSize : 1];
    if (!storedData) return -1;
    const int32_t want = static_cast<int32_t>(storedSize);
    if (archive->seek(static_cast<int32_t>(offset)) != static_cast<int32_t>(offset) ||
        archive->read(storedData, want) != want) {
        releaseContent();
        ReportError(2, MODULE, "failed. just FAILED.");
        return -1;
    }
    if (compressed) {
        const int32_t contentSize = static_cast<int32_t>(size);
        auto* content = new (std::nothrow) uint8_t[contentSize > 0 ? contentSize : 1];
        const bool decoded = content && DecodeMember(storedData, want, content, contentSize);
        delete[] storedData;
        storedData = nullptr;
        if (!decoded) {
            delete[] content;
            ReportError(2, MODULE, "failed. just FAILED.");
            return -1;
        }
        return adopt(content, contentSize);
    }
    auto* content = storedData;
    storedData = nullptr;
    // An entry claiming more content than it stores is served with what it stores.
    return adopt(content, static_cast<int32_t>(size < storedSize ? size : storedSize));
}

// --- pakfile ---------------------------------------------------------------------------------

pakfile::~pakfile() {
    close();
}

int pakfile::open(const char* name) {
    close();
    inner = nullptr;
    if (!name) return -1;
    auto* plain = new (std::nothrow) dosfile;
    if (!plain) return -1;
    if (plain->open(name, 2) == 0) {
        inner = plain;
    } else {
        delete plain;
        const pakentry_t* found = nullptr;
        for (int32_t i = 0; i < pakDirectoryCount && !found; ++i) {
            if (SameIgnoringCase(pakDirectory[i].name, name, PAK_NAME)) found = &pakDirectory[i];
        }
        if (!found) return -1;
        auto* window = new (std::nothrow) subfile;
        if (!window) return -1;
        const uint32_t offset = found->Offset();
        const uint32_t length = found->Length();
        // Values beyond the 32-bit positions lie past any archive; the window shrinks to
        // nothing there.
        const int32_t o = offset > INT32_MAX ? INT32_MAX : static_cast<int32_t>(offset);
        const int32_t l = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
        if (window->open(&pakArchiveFile, o, l) != 0) {
            delete window;
            return -1;
        }
        inner = window;
    }
    forwardTo(inner, 1, 0, -1, -1, -1);
    return 0;
}

// --- the archives of the run -------------------------------------------------------------

int ReadPakDirectory() {
    delete[] pakDirectory;
    pakDirectory = nullptr;
    pakDirectoryCount = 0;
    if (pakArchiveFile.seek(0) != 0 || pakArchiveFile.getU32() != PAK_SIGNATURE) return 0;
    const uint32_t offset = pakArchiveFile.getU32();
    const uint32_t size = pakArchiveFile.getU32();
    int32_t count = static_cast<int32_t>(size) / PAK_ENTRY_SIZE;
    if (count < 0) return 0;
    // Entries past the end of the file would be dropped after reading anyway; leaving
    // them out before allocating keeps a damaged size from asking for gigabytes.
    const int64_t length = pakArchiveFile.control(CTL_LENGTH, nullptr, 0);
    const int64_t room = offset > length ? 0 : (length - offset) / PAK_ENTRY_SIZE;
    if (count > room) count = static_cast<int32_t>(room);
    pakDirectory = new (std::nothrow) pakentry_t[count > 0 ? count : 1];
    if (!pakDirectory) return 0;
    if (count > 0) {
        pakArchiveFile.seek(static_cast<int32_t>(offset));
        const int32_t got = pakArchiveFile.read(pakDirectory, count * PAK_ENTRY_SIZE);
        count = got / PAK_ENTRY_SIZE;
    }
    for (int32_t i = 0; i < count; ++i) {
        for (char& c : pakDirectory[i].name) {
            if (c == '/') c = '\\';
        }
    }
    pakDirectoryCount = count;
    return 1;
}

namespace {

// A whole PAK archive: its directory lies within the file, in whole entries, and so does
// every member. One cut short (a broken download, a full disk) or with a damaged
// directory counts as missing, so that the log says so at once instead of each member
// failing on its own later.
bool PakArchiveWhole() {
    const int64_t length = pakArchiveFile.control(CTL_LENGTH, nullptr, 0);
    if (pakArchiveFile.seek(4) != 4) return false;
    const uint64_t offset = pakArchiveFile.getU32();
    const uint64_t size = pakArchiveFile.getU32();
    if (size % PAK_ENTRY_SIZE != 0 || offset + size > static_cast<uint64_t>(length)) return false;
    for (int32_t i = 0; i < pakDirectoryCount; ++i) {
        const uint64_t end = uint64_t{pakDirectory[i].Offset()} + pakDirectory[i].Length();
        if (end > static_cast<uint64_t>(length)) return false;
    }
    return true;
}

// The same for a KPAQ archive: the signature, a directory within the file and every
// member's stored bytes within it.
bool PaqArchiveWhole() {
    const int64_t length = paqArchiveFile.control(CTL_LENGTH, nullptr, 0);
    uint8_t header[8];
    if (paqArchiveFile.seek(0) != 0 || paqArchiveFile.read(header, 8) != 8 ||
        std::memcmp(header, "KPAQ", 4) != 0)
        return false;
    const uint32_t count = Le32(header + 4);
    if (8 + int64_t{count} * PAQ_ENTRY_SIZE > length) return false;
    for (uint32_t i = 0; i < count; ++i) {
        paqentry_t entry;
        if (paqArchiveFile.read(&entry, PAQ_ENTRY_SIZE) != PAQ_ENTRY_SIZE) return false;
        if (uint64_t{entry.Offset()} + entry.StoredSize() > static_cast<uint64_t>(length))
            return false;
    }
    return true;
}

}  // namespace

int LoadPakDirectory() {
    delete[] pakDirectory;
    pakDirectory = nullptr;
    pakDirectoryCount = 0;
    if (pakArchiveFile.open("kw3.pak", 2) != 0) return 0;
    if (!ReadPakDirectory() || !PakArchiveWhole()) {
        FreePakDirectory();
        return 0;
    }
    return 1;
}

void OpenPaqArchive() {
    if (paqArchiveFile.open("kw3.paq", 2) != 0 || !PaqArchiveWhole()) {
        paqArchiveFile.close();
        paqPresent = 0;
        ReportError(1, "main", "kw3.paq is missing or corrupted!");
        return;
    }
    paqPresent = 1;
}

void FreePakDirectory() {
    delete[] pakDirectory;
    pakDirectory = nullptr;
    pakDirectoryCount = 0;
    pakArchiveFile.close();
}

void ClosePaqArchive() {
    paqArchiveFile.close();
}

binfile* OpenAsset(const char* name) {
    if (paqPresent == 1) {
        paq* member = new (std::nothrow) paq;
        if (!member) return nullptr;
        member->setArchive(&paqArchiveFile);
        if (member->openMember(name) == 0) return member;
        delete member;
    }
    pakfile* member = new (std::nothrow) pakfile;
    if (!member) return nullptr;
    if (member->open(name) == 0) return member;
    delete member;
    return nullptr;
}
