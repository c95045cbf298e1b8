// A sequence of stream operations decoded from the input, run on a memfile and on a plain
// model of the same bytes; position, length, results and bytes must agree throughout.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io/endian.h"
#include "io/memfile.h"

namespace {

struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t u8() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
};

struct Model {
    std::vector<uint8_t> bytes;
    int32_t pos = 0;
    int bit = 0;
    bool writable = false;
    int32_t len() const { return static_cast<int32_t>(bytes.size()); }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

// The documented bit layout: k bytes from the position, the partly used byte read again.
uint32_t ModelBits(Model& m, int n, int order) {
    const int k = (m.bit + n + 7) / 8;
    uint8_t b[4] = {};
    const int got = std::min(k, m.len() - m.pos);
    for (int i = 0; i < got; ++i) b[i] = m.bytes[m.pos + i];
    const uint32_t acc = GetLE32(b);
    const uint32_t mask = (1u << n) - 1u;
    uint32_t v;
    if (order == 0) {
        v = (acc >> m.bit) & mask;
    } else {
        const uint32_t sw =
            (acc >> 24) | ((acc >> 8) & 0xFF00u) | ((acc << 8) & 0xFF0000u) | (acc << 24);
        v = (sw >> (32 - m.bit - n)) & mask;
    }
    m.pos += got;
    if ((m.bit + n) % 8 != 0 && got == k) m.pos -= 1;
    m.bit = (m.bit + n) % 8;
    return v;
}

}  // namespace

// A read of more than 20 bits prints its warning on the console, which is standard output;
// the fuzzer reports on standard error. The console goes to /dev/null, so wide reads can be
// as common as the fuzzer makes them without burying its log.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    Model m;
    memfile f;
    const int kind = in.u8() & 1;
    std::vector<uint8_t> initial(in.u8());
    for (auto& b : initial) b = static_cast<uint8_t>(in.u8() ^ 0x5A);
    if (kind == 0) {
        f.open(initial.data(), static_cast<int32_t>(initial.size()));
    } else {
        f.create(initial.data(), static_cast<int32_t>(initial.size()));
        m.writable = true;
    }
    m.bytes = initial;
    int order = 0;
    std::vector<uint8_t> scratch;

    for (int step = 0; in.n > 0 && step < 400; ++step) {
        const uint8_t op = in.u8();
        const int32_t arg = in.u16() % 2000;
        switch (op % 12) {
            case 0: {  // read
                scratch.assign(arg, 0xEE);
                const int32_t want = std::min(arg, m.len() - m.pos);
                Check(f.read(scratch.data(), arg) == (arg ? want : 0));
                Check(std::equal(scratch.begin(), scratch.begin() + want, m.bytes.begin() + m.pos));
                m.pos += want;
                break;
            }
            case 1: {  // peek
                scratch.assign(arg, 0xEE);
                const int32_t want = std::min(arg, m.len() - m.pos);
                Check(f.peek(scratch.data(), arg) == (arg ? want : 0));
                Check(std::equal(scratch.begin(), scratch.begin() + want, m.bytes.begin() + m.pos));
                break;
            }
            case 2: {  // write
                scratch.resize(arg);
                for (auto& b : scratch) b = in.u8();
                const int32_t r = f.write(scratch.data(), arg);
                if (!m.writable) {
                    Check(r == 0);
                    break;
                }
                Check(r == arg);
                if (m.pos + arg > m.len()) m.bytes.resize(m.pos + arg);
                std::copy(scratch.begin(), scratch.end(), m.bytes.begin() + m.pos);
                m.pos += arg;
                break;
            }
            case 3: {  // seek, also outside the stream
                const int32_t target = arg - 500;
                m.pos = std::clamp(target, 0, m.len());
                Check(f.seek(target) == m.pos);
                break;
            }
            case 4: {
                const int32_t delta = arg - 1000;
                m.pos = std::clamp(m.pos + delta, 0, m.len());
                Check(f.seekCur(delta) == m.pos);
                break;
            }
            case 5: {
                const int32_t delta = -(arg % 300);
                m.pos = std::clamp(m.len() + delta, 0, m.len());
                Check(f.seekEnd(delta) == m.pos);
                break;
            }
            case 6: {  // buffer sizes around the inline limit and a few larger ones
                static const int32_t sizes[] = {0, 1, 3, 8, 9, 16, 100, 4096};
                Check(f.control(CTL_SETBUFFER, nullptr, sizes[arg % 8]) == 1);
                Check(f.control(CTL_BUFFER, nullptr, 0) == sizes[arg % 8]);
                break;
            }
            case 7: {
                static const int commands[] = {CTL_FLUSH, CTL_FLUSHDROP, CTL_DISCARD, CTL_WFLUSH};
                Check(f.control(commands[arg % 4], nullptr, 0) == 1);
                break;
            }
            case 8: {  // skip
                const int32_t want = std::min(arg, m.len() - m.pos);
                Check(f.read(nullptr, arg) == (arg ? want : 0));
                m.pos += want;
                break;
            }
            case 9: {
                const int32_t want = std::min<int32_t>(4, m.len() - m.pos);
                uint32_t v = 0;
                for (int i = want - 1; i >= 0; --i) v = (v << 8) | m.bytes[m.pos + i];
                Check(f.getU32() == v);
                m.pos += want;
                break;
            }
            case 10: {
                // Past 20 bits every call prints a warning (to the silenced console).
                const int n = arg % 64 == 0 ? 21 + arg % 5 : 1 + arg % 20;
                Check(f.getBits(n) == ModelBits(m, n, order));
                break;
            }
            case 11:
                order = arg & 1;
                f.control(CTL_SETBITORDER, nullptr, order);
                break;
        }
        Check(f.control(CTL_POS, nullptr, 0) == m.pos);
        Check(f.control(CTL_LENGTH, nullptr, 0) == m.len());
        Check(f.control(CTL_EOF, nullptr, 0) == (m.pos == m.len() ? 1 : 0));
        Check(f.control(CTL_LEFT, nullptr, 0) == m.len() - m.pos);
    }
    if (m.writable) {
        Check(f.control(CTL_FLUSH, nullptr, 0) == 1);
        Check(f.size() == m.len());
        Check(std::equal(m.bytes.begin(), m.bytes.end(), f.data()));
    }
    return 0;
}
