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

// Codes are looked up LOOKUP_BITS at a time; longer codes continue bit by bit.
constexpr int LOOKUP_BITS = 12;
constexpr int LOOKUP_SIZE = 1 << LOOKUP_BITS;

enum : uint8_t { WALK_LEAF, WALK_ON, WALK_OUT };

struct walk_t {
    uint16_t value;  // the symbol of a leaf, or the node where the walk goes on
    uint8_t bits;    // bits the walk used
    uint8_t kind;
};

class decoder_t {
  public:
    decoder_t(const uint8_t* stored, int32_t storedSize, uint8_t* content, int32_t size)
        : stored(stored), content(content), size(size), bitEnd(int64_t{storedSize} * 8) {}

    bool Run() {
        symbols = Le32(stored);
        nodeCount = Le16(stored + 4);
        const int64_t treeEnd = 8 + 4 * int64_t{nodeCount};
        if (treeEnd * 8 > bitEnd) return false;
        nodes = stored + 8;
        bit = treeEnd * 8;

        table = new (std::nothrow) int32_t[65536];
        lookup = new (std::nothrow) walk_t[LOOKUP_SIZE];
        const bool ok = table && lookup && Decode();
        delete[] table;
        delete[] lookup;
        return ok;
    }

  private:
    // The same walk as bit by bit, over the low bits of pattern, stopping after
    // LOOKUP_BITS steps.
    walk_t Walk(uint32_t pattern) const {
        uint32_t node = 0;
        for (int used = 0;; ++used) {
            if (node >= nodeCount) return {0, static_cast<uint8_t>(used), WALK_OUT};
            const uint16_t first = Le16(nodes + 4 * node);
            if (first == 0)
                return {Le16(nodes + 4 * node + 2), static_cast<uint8_t>(used), WALK_LEAF};
            if (used == LOOKUP_BITS)
                return {static_cast<uint16_t>(node), static_cast<uint8_t>(used), WALK_ON};
            const uint16_t step = ((pattern >> used) & 1) ? Le16(nodes + 4 * node + 2) : first;
            node = (node + step) & 0xFFFFu;
        }
    }

    // One symbol; false when the walk leaves the node table or runs out of bits.
    bool NextSymbol(uint16_t& symbol, bool& consumed) {
        uint32_t node = 0;
        consumed = false;
        if (bitEnd - bit >= 64) {
            const int64_t at = bit >> 3;
            uint64_t window;
            std::memcpy(&window, stored + at, sizeof window);
            if constexpr (std::endian::native == std::endian::big)
                window = __builtin_bswap64(window);
            window >>= (bit & 7);
            const walk_t& w = lookup[window & (LOOKUP_SIZE - 1)];
            bit += w.bits;
            consumed = w.bits != 0;
            if (w.kind == WALK_LEAF) {
                symbol = w.value;
                return true;
            }
            if (w.kind == WALK_OUT) return false;
            node = w.value;
        }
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
            consumed = true;
            node = (node + (b ? Le16(n + 2) : first)) & 0xFFFFu;
        }
    }

    bool Decode() {
        std::memset(table, 0xFF, 65536 * sizeof(int32_t));
        for (uint32_t i = 0; i < LOOKUP_SIZE; ++i) lookup[i] = Walk(i);
        // The context: the last two bytes produced and where the last three ended before.
        uint32_t prev1 = 0, prev2 = 0;
        int32_t predicted = -1;
        int32_t j = 0;
        uint32_t k = 0;
        // One output byte: stored, and the context updated with it.
        const auto produce = [&](uint32_t x) {
            content[j] = static_cast<uint8_t>(x);
            const uint32_t h = PaqContextHash(prev2, prev1, x);
            predicted = table[h];
            table[h] = j++;
            prev2 = prev1;
            prev1 = x;
        };
        while (bit < bitEnd && j < size && k < symbols) {
            uint16_t symbol;
            bool consumed;
            if (!NextSymbol(symbol, consumed)) return false;
            ++k;
            const int kind = symbol >> 14;
            // A tree that is a single leaf reads no bits: every remaining symbol is this one.
            // Producing them all at once keeps a tiny member that claims a huge size from
            // costing a table update per byte.
            if (!consumed && kind != 3) return FinishWithOneSymbol(symbol, j, k);
            if (kind == 0) {
                produce(symbol & 0xFFu);
                continue;
            }
            if (kind == 1) continue;
            const int32_t length = ((symbol >> 8) & 63) + 3;
            if (length > size - j) return false;
            if (kind == 2) {
                const uint32_t x = symbol & 0xFFu;
                // From the third byte on, every byte of a run has the same context, so
                // only the last two updates of the table survive.
                int32_t t = 0;
                for (; t < 3 && t < length; ++t) produce(x);
                if (t < length) {
                    const int32_t rest = length - t;
                    std::memset(content + j, static_cast<int>(x), static_cast<size_t>(rest));
                    j += rest;
                    predicted = j - 2;
                    table[PaqContextHash(x, x, x)] = j - 1;
                }
                continue;
            }
            if (predicted < 0) {
                ReportError(2, MODULE, "hashlookup failed");
                return false;
            }
            // The source always lies before the bytes being produced, so the copy may
            // overlap them byte by byte.
            const uint8_t* from = content + predicted + 1;
            for (int32_t t = 0; t < length; ++t) {
                produce(from[t]);
            }
        }
        return j == size && k == symbols;
    }

    // The rest of a member whose every symbol is `symbol` (k counts it already): the same
    // result as decoding them one by one.
    bool FinishWithOneSymbol(uint16_t symbol, int32_t j, uint32_t k) const {
        const int64_t remaining = int64_t{symbols} - k + 1;
        const int64_t room = int64_t{size} - j;
        const auto x = static_cast<int>(symbol & 0xFFu);
        switch (symbol >> 14) {
            case 0: {  // one byte each, until the symbols or the room run out
                const int64_t n = std::min(remaining, room);
                std::memset(content + j, x, static_cast<size_t>(n));
                return n == room && n == remaining;
            }
            case 1: return room == 0;
            default: {  // a run of L each; one that does not fit fails the member
                const int64_t length = ((symbol >> 8) & 63) + 3;
                if (remaining > room / length) return false;
                std::memset(content + j, x, static_cast<size_t>(remaining * length));
                return remaining * length == room;
            }
        }
    }

    const uint8_t* stored;
    uint8_t* content;
    int32_t size;
    int64_t bitEnd;
    int64_t bit = 0;
    uint32_t symbols = 0;
    uint32_t nodeCount = 0;
    const uint8_t* nodes = nullptr;
    int32_t* table = nullptr;
    walk_t* lookup = nullptr;
};

}  // namespace

bool DecodeMember(const uint8_t* stored, int32_t storedSize, uint8_t* content, int32_t size) {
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
      data(nullptr),
      memberPosition(0),
      memberLength(0),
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
    delete[] data;
    data = nullptr;
    memberPosition = memberLength = 0;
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
        data = new (std::nothrow) uint8_t[size > 0 ? size : 1];
        if (!data) {
            plainFile.close();
            return -1;
        }
        // A file that delivers less than its length is served as far as it went.
        const int32_t got = plainFile.read(data, size);
        plainFile.close();
        memberLength = got;
        memberPosition = 0;
        openStream(BF_READ | BF_SEEK, 0, memberLength);
        return 0;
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
        data = new (std::nothrow) uint8_t[contentSize > 0 ? contentSize : 1];
        const bool decoded = data && DecodeMember(storedData, want, data, contentSize);
        delete[] storedData;
        storedData = nullptr;
        if (!decoded) {
            releaseContent();
            ReportError(2, MODULE, "failed. just FAILED.");
            return -1;
        }
        memberLength = contentSize;
    } else {
        data = storedData;
        storedData = nullptr;
        // An entry claiming more content than it stores is served with what it stores.
        memberLength = static_cast<int32_t>(size < storedSize ? size : storedSize);
    }
    memberPosition = 0;
    openStream(BF_READ | BF_SEEK, 0, memberLength);
    return 0;
}

int paq::deviceClose() {
    dropBuffers();
    releaseContent();
    return 0;
}

int32_t paq::devicePeek(void* destination, int32_t count) {
    const int32_t left = memberLength - memberPosition;
    if (count > left) count = left;
    if (count <= 0 || !data) return 0;
    std::memcpy(destination, data + memberPosition, static_cast<size_t>(count));
    return count;
}

int32_t paq::deviceRead(void* destination, int32_t count) {
    const int32_t r = devicePeek(destination, count);
    memberPosition += r;
    return r;
}

int32_t paq::deviceSeek(int32_t position) {
    if (position < 0) position = 0;
    if (position > memberLength) position = memberLength;
    memberPosition = position;
    return position;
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

int LoadPakDirectory() {
    delete[] pakDirectory;
    pakDirectory = nullptr;
    pakDirectoryCount = 0;
    if (pakArchiveFile.open("kw3.pak", 2) != 0) return 0;
    return ReadPakDirectory();
}

void OpenPaqArchive() {
    if (paqArchiveFile.open("kw3.paq", 2) != 0) {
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
