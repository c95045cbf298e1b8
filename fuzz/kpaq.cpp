// A KPAQ archive from the input: every directory entry is opened by its name and read
// through, seeks included. An input that is no archive is decoded as one member instead,
// by DecodeMember and by a plain decoder that does each step of the format one bit and one
// byte at a time: both must give the same result, the same bytes and the same log.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/errorlog.h"
#include "fuzz/inputdir.h"
#include "io/binfpaq.h"
#include "io/endian.h"
#include "io/kpaq.h"
#include "io/memfile.h"

namespace {

struct plainresult_t {
    bool ok = false;
    bool hashLookupFailed = false;
};

// The member format taken literally: the walk from node 0 bit by bit, the symbol's kind, the
// context updated with every byte produced, and the loop's three conditions.
plainresult_t PlainDecode(const uint8_t* stored, int32_t storedSize, uint8_t* content,
                          int32_t size) {
    if (storedSize < KPAQ_MEMBER_HEADER) return {};
    const uint32_t symbols = GetLE32(stored + KPAQ_SYMBOL_COUNT);
    const uint32_t nodeCount = GetLE16(stored + KPAQ_NODE_COUNT);
    const uint8_t* nodes = stored + KPAQ_MEMBER_HEADER;
    std::vector<int32_t> table(65536, -1);
    uint32_t prev1 = 0, prev2 = 0;
    int32_t predicted = -1;
    int64_t i = KPAQ_MEMBER_HEADER + KPAQ_NODE_SIZE * int64_t{nodeCount};
    int bitCounter = 0;
    int32_t j = 0;
    uint32_t k = 0;
    const auto produce = [&](uint32_t x) {
        content[j] = static_cast<uint8_t>(x);
        const uint32_t h = (prev2 * 15625 + prev1 * 27861 + x * 41679) % 65536;
        predicted = table[h];
        table[h] = j;
        prev2 = prev1;
        prev1 = x;
        ++j;
    };
    // A tree of one leaf that produces nothing would loop until all symbols are counted,
    // up to four billion times, and end with nothing produced.
    if (i < storedSize && nodeCount > 0 && GetLE16(nodes) == 0 &&
        KpaqKind(GetLE16(nodes + 2)) == kpaqkind_t::NOTHING && size > 0) {
        return {};
    }
    while (i < storedSize && j < size && k < symbols) {
        uint32_t node = 0;
        for (;;) {
            if (node >= nodeCount) return {};
            const uint8_t* n = nodes + KPAQ_NODE_SIZE * node;
            const uint32_t first = GetLE16(n);
            if (first == 0) break;
            if (i >= storedSize) return {};
            const int bit = (stored[i] >> bitCounter) & 1;
            if (++bitCounter == 8) {
                bitCounter = 0;
                ++i;
            }
            node = (node + (bit ? GetLE16(n + 2) : first)) % 65536;
        }
        const uint32_t symbol = GetLE16(nodes + KPAQ_NODE_SIZE * node + 2);
        ++k;
        const int32_t length = KpaqLength(symbol);
        switch (KpaqKind(symbol)) {
            case kpaqkind_t::LITERAL: produce(KpaqByte(symbol)); break;
            case kpaqkind_t::NOTHING: break;
            case kpaqkind_t::RUN:
                if (j + int64_t{length} > size) return {};
                for (int32_t t = 0; t < length; ++t) produce(KpaqByte(symbol));
                break;
            case kpaqkind_t::MATCH: {
                if (predicted < 0) return {false, true};
                if (j + int64_t{length} > size) return {};
                const int32_t p = predicted;
                for (int32_t t = 1; t <= length; ++t) produce(content[p + t]);
            }
        }
    }
    return {j == size && k == symbols, false};
}

bool LoggedHashLookupFailed() {
    for (int e = 0; e < ErrorLogCount(); ++e) {
        if (std::strcmp(ErrorLogEntry(e).message, "hashlookup failed") == 0) return true;
    }
    return false;
}

void ReadThrough(binfile& f) {
    uint8_t chunk[4096];
    const int32_t length = f.control(CTL_LENGTH, nullptr, 0);
    int32_t total = 0;
    for (int32_t r; (r = f.read(chunk, sizeof chunk)) > 0;) total += r;
    if (total != length) std::abort();
    f.seek(length / 2);
    f.getU32();
    f.seekEnd(-3);
    f.read(chunk, 10);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ArtifactsWhereTheFuzzerStarted(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // openMember looks for a plain file first; an empty folder keeps that path quiet.
    const inputdir_t empty(false);
    ResetErrorLog();
    if (size > (1u << 20)) return 0;
    if (size >= 4 && std::memcmp(data, "KPAQ", 4) == 0) {
        memfile archive;
        archive.open(data, static_cast<int32_t>(size));
        paq member;
        if (!member.setArchive(&archive)) return 0;
        const int32_t count = member.EntryCount();
        for (int32_t i = 0; i < count && i < 64; ++i) {
            char name[PAQ_NAME + 1] = {};
            std::memcpy(name, member.Entry(i)->name, PAQ_NAME);
            if (member.openMember(name) == 0) ReadThrough(member);
            member.close();
        }
        return 0;
    }
    if (size < 2) return 0;
    const int32_t contentSize = GetLE16(data + size - 2);
    const auto storedSize = static_cast<int32_t>(size - 2);
    // A guard byte past the size: neither decoder may write it.
    std::vector<uint8_t> fast(static_cast<size_t>(contentSize) + 1, 0xA5);
    std::vector<uint8_t> plain(fast);
    const bool ok = DecodeMember(data, storedSize, fast.data(), contentSize);
    const bool logged = LoggedHashLookupFailed();
    const plainresult_t want = PlainDecode(data, storedSize, plain.data(), contentSize);
    if (ok != want.ok || logged != want.hashLookupFailed || fast.back() != 0xA5) std::abort();
    if (ok && fast != plain) std::abort();
    return 0;
}
