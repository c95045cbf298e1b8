// The module loaders. Each one first checks, reading at absolute positions, that the
// stream holds a module of its format and every byte its headers promise; a truncated or
// foreign file is refused rather than half played. The module itself is then read by
// libxmp through callbacks on the same stream.
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/ims/ims.h"
#include "platform/ims/reader.h"

namespace ims {

void FreeModule(imsmodule_t& module);

namespace {

enum class format { s3m, mod, xm, it };

// Reads at absolute positions; bytes beyond the end read as zero, which only makes a
// truncated module's headers promise less, never more, than the stream must hold.
struct reader_t {
    reader_c& f;
    uint32_t u8(int64_t at) { return le(at, 1); }
    uint32_t u16(int64_t at) { return le(at, 2); }
    uint32_t u16be(int64_t at) {
        uint8_t b[2] = {};
        if (place(at)) f.read(b, 2);
        return uint32_t{b[0]} << 8 | b[1];
    }
    uint32_t u32(int64_t at) { return le(at, 4); }
    bool tag(int64_t at, const char* text) {
        char got[20] = {};
        const auto n = static_cast<int32_t>(std::strlen(text));
        if (!place(at) || f.read(got, n) != n) return false;
        return std::memcmp(got, text, static_cast<size_t>(n)) == 0;
    }
    bool place(int64_t at) {
        if (at < 0 || at > std::numeric_limits<int32_t>::max()) return false;
        return f.seek(static_cast<int32_t>(at)) == at;
    }
    uint32_t le(int64_t at, int32_t n) {
        uint8_t b[4] = {};
        if (place(at)) f.read(b, n);
        return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }
};

// Bytes an S3M needs: the tables, every instrument header and sample, every pattern.
// -1 when it is no S3M.
int64_t NeedS3M(reader_t& r, int64_t length) {
    if (length < 96 || !r.tag(44, "SCRM")) return -1;
    const int64_t orders = r.u16(32), instruments = r.u16(34), patterns = r.u16(36);
    int64_t need = 96 + orders + 2 * (instruments + patterns);
    if (need > length) return need;
    for (int64_t i = 0; i < instruments; ++i) {
        const int64_t at = int64_t{r.u16(96 + orders + 2 * i)} * 16;
        if (at == 0) continue;
        need = std::max(need, at + 80);
        if (r.u8(at) != 1) continue;
        const int64_t data = (int64_t{r.u8(at + 13)} << 20) + int64_t{r.u16(at + 14)} * 16;
        int64_t bytes = r.u32(at + 16);
        const uint32_t flags = r.u8(at + 31);
        if (flags & 2) bytes *= 2;  // stereo
        if (flags & 4) bytes *= 2;  // 16 bit
        if (bytes > 0) need = std::max(need, data + bytes);
    }
    for (int64_t p = 0; p < patterns; ++p) {
        const int64_t at = int64_t{r.u16(96 + orders + 2 * (instruments + p))} * 16;
        if (at == 0) continue;
        need = std::max(need, at + std::max<int64_t>(2, r.u16(at)));
    }
    return need;
}

// Channels a 31-sample MOD's tag announces; 0 for no tag we know.
int ModChannels(reader_t& r) {
    char tag[5] = {};
    for (int i = 0; i < 4; ++i) tag[i] = static_cast<char>(r.u8(1080 + i));
    static const char* const kFour[] = {"M.K.", "M!K!", "M&K!", "FLT4", "4CHN"};
    for (const char* t : kFour)
        if (std::memcmp(tag, t, 4) == 0) return 4;
    static const char* const kEight[] = {"FLT8", "8CHN", "OKTA", "OCTA", "CD81"};
    for (const char* t : kEight)
        if (std::memcmp(tag, t, 4) == 0) return 8;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(tag[0]) && std::memcmp(tag + 1, "CHN", 3) == 0) return tag[0] - '0';
    if (digit(tag[0]) && digit(tag[1]) &&
        (std::memcmp(tag + 2, "CH", 2) == 0 || std::memcmp(tag + 2, "CN", 2) == 0)) {
        return (tag[0] - '0') * 10 + (tag[1] - '0');
    }
    return 0;
}

int64_t NeedMOD(reader_t& r, int64_t length) {
    if (length < 1084) return -1;
    const int channels = ModChannels(r);
    if (channels <= 0) return -1;
    int64_t patterns = 0;
    for (int i = 0; i < 128; ++i) patterns = std::max<int64_t>(patterns, r.u8(952 + i) + 1);
    int64_t need = 1084 + patterns * 64 * channels * 4;
    for (int i = 0; i < 31; ++i) need += 2 * int64_t{r.u16be(20 + 30 * i + 22)};
    return need;
}

int64_t NeedXM(reader_t& r, int64_t length) {
    if (length < 80 || !r.tag(0, "Extended Module: ")) return -1;
    const int64_t patterns = r.u16(70), instruments = r.u16(72);
    // Beyond the format's own limits there is nothing sensible to measure.
    if (patterns > 256 || instruments > 256) return -1;
    int64_t at = 60 + int64_t{r.u32(60)};
    for (int64_t p = 0; p < patterns && at <= length; ++p) {
        at += int64_t{r.u32(at)} + r.u16(at + 7);
    }
    for (int64_t i = 0; i < instruments && at <= length; ++i) {
        const int64_t header = r.u32(at);
        const int64_t samples = r.u16(at + 27);
        const int64_t sampleHeader = samples > 0 ? r.u32(at + 29) : 0;
        if (samples > 256) return -1;
        at += header;
        int64_t data = 0;
        for (int64_t s = 0; s < samples && at <= length; ++s) {
            data += r.u32(at);
            at += sampleHeader;
        }
        at += data;
    }
    return at;
}

// Bytes an IT needs: the header and its tables, every instrument and sample header, every
// uncompressed sample and every pattern. -1 when it is no IT.
int64_t NeedIT(reader_t& r, int64_t length) {
    if (length < 0xC0 || !r.tag(0, "IMPM")) return -1;
    const int64_t orders = r.u16(0x20), instruments = r.u16(0x22), samples = r.u16(0x24),
                  patterns = r.u16(0x26);
    const int64_t table = 0xC0 + orders;
    int64_t need = table + 4 * (instruments + samples + patterns);
    if (need > length) return need;
    for (int64_t i = 0; i < instruments; ++i) {
        const int64_t at = r.u32(table + 4 * i);
        if (at != 0) need = std::max<int64_t>(need, at + 554);
    }
    for (int64_t i = 0; i < samples; ++i) {
        const int64_t at = r.u32(table + 4 * (instruments + i));
        if (at == 0) continue;
        need = std::max<int64_t>(need, at + 80);
        const uint32_t flags = r.u8(at + 0x12);
        // A compressed sample's size is known only by unpacking it: libxmp checks those.
        if (!(flags & 1) || (flags & 8)) continue;
        int64_t bytes = r.u32(at + 0x30);
        if (flags & 2) bytes *= 2;  // 16 bit
        if (flags & 4) bytes *= 2;  // stereo
        need = std::max<int64_t>(need, int64_t{r.u32(at + 0x48)} + bytes);
    }
    for (int64_t p = 0; p < patterns; ++p) {
        const int64_t at = r.u32(table + 4 * (instruments + samples + p));
        if (at != 0) need = std::max<int64_t>(need, at + 8 + r.u16(at));
    }
    return need;
}

// libxmp's view of the stream. Positions are the stream's own: the module starts at 0.
unsigned long ReadCallback(void* destination, unsigned long size, unsigned long count, void* priv) {
    auto& f = *static_cast<reader_c*>(priv);
    if (size == 0 || count == 0) return 0;
    const int64_t remaining = int64_t{f.size()} - f.tell();
    if (remaining <= 0) return 0;
    const auto left = static_cast<unsigned long>(remaining);
    const unsigned long items = std::min(count, left / size);
    if (items == 0) return 0;
    return static_cast<unsigned long>(f.read(destination, static_cast<int32_t>(items * size))) /
           size;
}

int SeekCallback(void* priv, long offset, int whence) {
    auto& f = *static_cast<reader_c*>(priv);
    int64_t base = 0;
    switch (whence) {
        case SEEK_SET: break;
        case SEEK_CUR: base = f.tell(); break;
        case SEEK_END: base = f.size(); break;
        default: return -1;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > f.size()) return -1;
    return f.seek(static_cast<int32_t>(target)) == target ? 0 : -1;
}

long TellCallback(void* priv) {
    return static_cast<reader_c*>(priv)->tell();
}

// libxmp mixes frames of no bytes for a module without channels, and its buffer filling
// then never ends; such a module has nothing to play anyway.
int Channels(xmp_context context) {
    xmp_module_info info{};
    xmp_get_module_info(context, &info);
    return info.mod ? info.mod->chn : 0;
}

// The kit's sample list and instrument map, taken from the loaded module.
void DescribeModule(imsmodule_t& module, xmp_context context) {
    xmp_module_info info{};
    xmp_get_module_info(context, &info);
    const xmp_module* mod = info.mod;
    module.sampleCount = mod ? mod->smp : 0;
    module.instrumentCount = mod ? mod->ins : 0;
    module.samples = new imssample_t[static_cast<size_t>(module.sampleCount)];
    for (int32_t i = 0; i < module.sampleCount; ++i) {
        const xmp_sample& s = mod->xxs[i];
        const int64_t bytes = int64_t{s.len} * ((s.flg & XMP_SAMPLE_16BIT) ? 2 : 1);
        module.samples[i] = {i, static_cast<int32_t>(std::clamp<int64_t>(
                                    bytes, 0, std::numeric_limits<int32_t>::max()))};
    }
    module.instrumentSample = new int32_t[static_cast<size_t>(module.instrumentCount)];
    for (int32_t i = 0; i < module.instrumentCount; ++i) {
        const xmp_instrument& ins = mod->xxi[i];
        const int sid = ins.nsm > 0 && ins.sub ? ins.sub[0].sid : -1;
        module.instrumentSample[i] = sid >= 0 && sid < module.sampleCount ? sid : -1;
    }
}

int Load(imsmodule_t& module, reader_c& file, format kind) {
    FreeModule(module);
    const int64_t length = file.size();
    if (length < 0) return 0;

    reader_t r{file};
    int64_t need = -1;
    switch (kind) {
        case format::s3m: need = NeedS3M(r, length); break;
        case format::mod: need = NeedMOD(r, length); break;
        case format::xm: need = NeedXM(r, length); break;
        case format::it: need = NeedIT(r, length); break;
    }
    int result = 0;
    xmp_context context = need >= 0 && need <= length ? xmp_create_context() : nullptr;
    if (context) {
        file.seek(0);
        const xmp_callbacks callbacks{ReadCallback, SeekCallback, TellCallback, nullptr};
        const bool loaded = xmp_load_module_from_callbacks(context, &file, callbacks) == 0;
        if (loaded && Channels(context) > 0) {
            module.player = context;
            DescribeModule(module, context);
            result = 1;
        } else {
            if (loaded) xmp_release_module(context);
            xmp_free_context(context);
        }
    }
    file.seek(0);
    return result;
}

}  // namespace

int LoadS3M(imsmodule_t& module, reader_c& file) {
    return Load(module, file, format::s3m);
}
int LoadMOD(imsmodule_t& module, reader_c& file) {
    return Load(module, file, format::mod);
}
int LoadXM(imsmodule_t& module, reader_c& file) {
    return Load(module, file, format::xm);
}
int LoadIT(imsmodule_t& module, reader_c& file) {
    return Load(module, file, format::it);
}

}  // namespace ims
