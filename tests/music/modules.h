// Small but complete S3M, MOD, XM and IT modules built in memory: a few looped samples of a
// synthesised waveform and a pattern or two of notes, enough for a real player to load and
// sound. Header-only so the benchmarks and the fuzz seeds can build the same modules.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "io/endian.h"

namespace testmodules {

using bytes_t = std::vector<uint8_t>;

// One sample: its 8-bit signed data (empty for a sample without data) and whether it loops
// over its whole length.
struct sampledef_t {
    std::vector<int8_t> data;
    bool loop = true;
};

// A cycle of a waveform repeated to length bytes; kind 0 square, 1 saw, 2 sine.
inline std::vector<int8_t> Wave(int kind, int length, int period = 32) {
    // Values scale by 100, inside the int8_t range: with period 32 the square gives 100 and -100,
    // and the saw climbs from -100 to 94. Another kind leaves v at 0, which is silence.
    std::vector<int8_t> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        const int p = i % period;
        double v = 0;
        if (kind == 0) v = p < period / 2 ? 1.0 : -1.0;
        if (kind == 1) v = 2.0 * p / period - 1.0;
        if (kind == 2) v = std::sin(2 * 3.14159265358979 * p / period);
        out[static_cast<size_t>(i)] = static_cast<int8_t>(std::lround(v * 100));
    }
    return out;
}

// 2048 is 64 whole cycles of 32, so a loop over the full length joins without a jump.
inline std::vector<sampledef_t> DefaultSamples() {
    return {{Wave(0, 2048), true}, {Wave(1, 2048), true}, {Wave(2, 2048), true}};
}

// A growing little-endian byte buffer. Callers keep places to patch as offsets, not pointers,
// because growth can move the storage.
class writer_t {
  public:
    bytes_t b;
    void u8(int v) { b.push_back(static_cast<uint8_t>(v)); }
    // Grows first, then stores into the two new bytes; values above 16 bits lose their upper part.
    void u16(int v) {
        b.resize(b.size() + 2);
        PutLE16(&b[b.size() - 2], static_cast<uint32_t>(v));
    }
    void u16be(int v) { u8((v >> 8) & 0xFF), u8(v & 0xFF); }
    void u32(uint32_t v) {
        b.resize(b.size() + 4);
        PutLE32(&b[b.size() - 4], v);
    }
    // Writes exactly width bytes: a longer string is cut, a shorter one zero-filled, and one that
    // fills the field gets no terminator.
    void text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? s[i] : 0);
    }
    // The target is an absolute size, not a count, and a buffer already that long stays as it is.
    void pad(size_t to) {
        while (b.size() < to) u8(0);
    }
    // Rounds up to a multiple of 16, so 97 becomes 112 and 112 stays. S3M pointers count 16-byte
    // units and can address nothing between.
    void align16() { pad((b.size() + 15) & ~size_t{15}); }
    // Overwrites bytes that must already exist; it does not grow the buffer.
    void put16(size_t at, int v) { PutLE16(&b[at], static_cast<uint32_t>(v)); }
};

// Scream Tracker 3: one instrument per sample; every channel plays a note on every fourth
// row, cycling through the instruments that have data.
inline bytes_t MakeS3M(const std::vector<sampledef_t>& samples = DefaultSamples(), int channels = 4,
                       int patterns = 2) {
    writer_t w;
    const int ins = static_cast<int>(samples.size());
    w.text("kw3 test s3m", 28);
    w.u8(0x1A), w.u8(16), w.u16(0);
    w.u16(patterns), w.u16(ins), w.u16(patterns);
    w.u16(0), w.u16(0x1320), w.u16(2);  // flags, tracker version, unsigned samples
    w.text("SCRM", 4);
    w.u8(64), w.u8(6), w.u8(125), w.u8(0x80 | 48), w.u8(0), w.u8(0);
    w.pad(62);
    w.u16(0);
    // Even channels take the left settings 0, 1, ... and odd ones the right settings 8, 9, ..., so
    // four channels give 0, 8, 1, 9. The value 255 marks a channel unused.
    for (int c = 0; c < 32; ++c) w.u8(c < channels ? (c % 2 ? 8 + c / 2 : c / 2) : 255);
    for (int p = 0; p < patterns; ++p) w.u8(p);
    // Both pointer tables are reserved as zeros here and filled in once each instrument and
    // pattern has its place.
    const size_t insPointers = w.b.size();
    for (int i = 0; i < ins; ++i) w.u16(0);
    const size_t patPointers = w.b.size();
    for (int p = 0; p < patterns; ++p) w.u16(0);

    std::vector<size_t> insAt;
    for (int i = 0; i < ins; ++i) {
        w.align16();
        insAt.push_back(w.b.size());
        w.put16(insPointers + 2 * static_cast<size_t>(i), static_cast<int>(w.b.size() / 16));
        const auto& s = samples[static_cast<size_t>(i)];
        const auto len = static_cast<uint32_t>(s.data.size());
        w.u8(1);
        w.text("smp" + std::to_string(i), 12);
        w.u8(0), w.u16(0);  // data pointer, patched below
        w.u32(len), w.u32(0), w.u32(s.loop ? len : 0);
        // The loop flag needs data as well as the wish to loop, so an empty sample is not marked
        // as looping.
        w.u8(64), w.u8(0), w.u8(0), w.u8(s.loop && len ? 1 : 0);
        w.u32(8363);
        w.pad(w.b.size() + 12);
        w.text("sample " + std::to_string(i), 28);
        w.text("SCRS", 4);
    }
    // Holds one-based instrument numbers, since 0 in a pattern means no instrument. If it stays
    // empty, the patterns consist of 64 empty rows.
    std::vector<int> playable;
    for (int i = 0; i < ins; ++i)
        if (!samples[static_cast<size_t>(i)].data.empty()) playable.push_back(i + 1);
    for (int p = 0; p < patterns; ++p) {
        w.align16();
        w.put16(patPointers + 2 * static_cast<size_t>(p), static_cast<int>(w.b.size() / 16));
        const size_t start = w.b.size();
        // Placeholder for the packed length. start lies before it, so the length patched in below
        // counts these two bytes too.
        w.u16(0);
        for (int row = 0; row < 64; ++row) {
            if (row % 4 == 0 && !playable.empty()) {
                for (int c = 0; c < channels; ++c) {
                    const int inst = playable[static_cast<size_t>(row / 4 + c) % playable.size()];
                    // The flags announce note with instrument (0x20) and volume (0x40); the
                    // channel sits in the low five bits, so it must stay below 32.
                    w.u8(0x20 | 0x40 | c);
                    // Octave in the high nibble, semitone in the low: row 8 of pattern 1 on
                    // channel 1 gives 0x53.
                    w.u8((4 + c % 2) << 4 | ((row / 4 + p) % 12));
                    w.u8(inst);
                    w.u8(64);
                }
            }
            // A zero byte ends the row, and is all that a row without notes holds.
            w.u8(0);
        }
        w.put16(start, static_cast<int>(w.b.size() - start));
    }
    for (int i = 0; i < ins; ++i) {
        const auto& s = samples[static_cast<size_t>(i)];
        w.align16();
        const auto seg = static_cast<uint32_t>(w.b.size() / 16);
        // The 24-bit data pointer is split: its top byte at offset 13 of the instrument header,
        // its low word at 14. It counts 16-byte units, hence the alignment just before.
        w.b[insAt[static_cast<size_t>(i)] + 13] = static_cast<uint8_t>(seg >> 16);
        w.put16(insAt[static_cast<size_t>(i)] + 14, static_cast<int>(seg & 0xFFFF));
        // Flipping the top bit turns signed into the unsigned samples the header promises: -100
        // becomes 28, 0 becomes 128.
        for (int8_t v : s.data) w.u8(static_cast<uint8_t>(v) ^ 0x80);
    }
    return w.b;
}

// Protracker "M.K.": four channels, 31 sample slots, periods of the middle octaves.
inline bytes_t MakeMOD(const std::vector<sampledef_t>& samples = DefaultSamples(),
                       int patterns = 2) {
    static const int kPeriods[] = {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226};
    writer_t w;
    w.text("kw3 test mod", 20);
    // The format has a fixed table of 31 headers, so unused slots are written too; callers should
    // pass no more samples than that.
    for (int i = 0; i < 31; ++i) {
        const bool used = i < static_cast<int>(samples.size());
        // Lengths count 16-bit words, so an odd last byte is dropped: 2049 bytes give 1024 words,
        // and the data loop at the end writes 2048 bytes to match.
        const int words =
            used ? static_cast<int>(samples[static_cast<size_t>(i)].data.size() / 2) : 0;
        const bool loop = used && samples[static_cast<size_t>(i)].loop && words > 0;
        w.text(used ? "sample " + std::to_string(i) : "", 22);
        w.u16be(words), w.u8(0), w.u8(64);
        // A loop length of one word is the format's way of saying that the sample does not loop.
        w.u16be(0), w.u16be(loop ? words : 1);
    }
    w.u8(patterns), w.u8(127);
    for (int p = 0; p < 128; ++p) w.u8(p < patterns ? p : 0);
    w.text("M.K.", 4);
    const int count = static_cast<int>(samples.size());
    for (int p = 0; p < patterns; ++p) {
        for (int row = 0; row < 64; ++row) {
            for (int c = 0; c < 4; ++c) {
                if (row % 4 == 0 && count > 0) {
                    const int smp = (row / 4 + c) % count + 1;
                    const int period = kPeriods[(row / 4 + p + c) % 12];
                    // The sample number is split round the period: sample 18 with period 428 gives
                    // 0x11, 0xAC, 0x20, 0x00.
                    w.u8((smp & 0xF0) | (period >> 8)), w.u8(period & 0xFF);
                    w.u8((smp & 0x0F) << 4), w.u8(0);
                } else {
                    w.u32(0);
                }
            }
        }
    }
    // MOD stores no data pointers. A player finds each sample by adding up the lengths before it,
    // so the order must match the headers.
    for (const auto& s : samples)
        for (size_t i = 0; i < s.data.size() / 2 * 2; ++i) w.u8(static_cast<uint8_t>(s.data[i]));
    return w.b;
}

// FastTracker 2: one sample per instrument, delta-coded 8-bit data, packed patterns.
inline bytes_t MakeXM(const std::vector<sampledef_t>& samples = DefaultSamples(), int channels = 8,
                      int patterns = 2) {
    writer_t w;
    const int ins = static_cast<int>(samples.size());
    w.text("Extended Module: ", 17);
    w.text("kw3 test xm", 20);
    w.u8(0x1A);
    w.text("kw3 tests", 20);
    // 276 is counted from the size field itself: 4 bytes for it, 16 for the eight words that
    // follow and 256 for the order table.
    w.u16(0x0104), w.u32(276);
    w.u16(patterns), w.u16(0), w.u16(channels), w.u16(patterns), w.u16(ins), w.u16(1);
    w.u16(6), w.u16(125);
    for (int p = 0; p < 256; ++p) w.u8(p < patterns ? p : 0);
    for (int p = 0; p < patterns; ++p) {
        // The pattern header's 9 bytes include this length field and the size word below; the
        // patched size covers the packed cells alone.
        w.u32(9), w.u8(0), w.u16(64);
        const size_t sizeAt = w.b.size();
        w.u16(0);
        const size_t start = w.b.size();
        for (int row = 0; row < 64; ++row) {
            for (int c = 0; c < channels; ++c) {
                if (row % 4 == 0 && ins > 0) {
                    w.u8(0x80 | 1 | 2);
                    w.u8(49 + (row / 4 + p + c) % 12);
                    w.u8((row / 4 + c) % ins + 1);
                } else {
                    // XM has no end-of-row mark, so an empty cell still needs its byte, here a
                    // packing flag with no fields announced.
                    w.u8(0x80);
                }
            }
        }
        w.put16(sizeAt, static_cast<int>(w.b.size() - start));
    }
    for (int i = 0; i < ins; ++i) {
        const auto& s = samples[static_cast<size_t>(i)];
        const auto len = static_cast<uint32_t>(s.data.size());
        // 263 spans everything up to the sample header: 33 bytes through the u32(40), then 206, 2
        // and 22. The 40 is the size of that sample header.
        w.u32(263);
        w.text("instrument " + std::to_string(i), 22);
        w.u8(0), w.u16(1), w.u32(40);
        // The zeros cover the note-to-sample map, which sends every note to sample 0, and both
        // envelopes with their settings, left switched off.
        w.pad(w.b.size() + 96 + 48 + 48 + 14);
        w.u16(0);
        w.pad(w.b.size() + 22);
        w.u32(len), w.u32(0), w.u32(s.loop ? len : 0);
        w.u8(64), w.u8(0), w.u8(s.loop && len ? 1 : 0), w.u8(128), w.u8(0), w.u8(0);
        w.text("sample " + std::to_string(i), 22);
        int8_t previous = 0;
        for (int8_t v : s.data) {
            // The difference may wrap and still decode: from 100 to -100 is -200, stored as 56,
            // and 100 + 56 wraps back to -100.
            w.u8(static_cast<uint8_t>(v - previous));
            previous = v;
        }
    }
    return w.b;
}

// Impulse Tracker in sample mode: signed 8-bit samples, packed patterns.
inline bytes_t MakeIT(const std::vector<sampledef_t>& samples = DefaultSamples(), int channels = 4,
                      int patterns = 2) {
    writer_t w;
    const int smp = static_cast<int>(samples.size());
    const int orders = patterns + 1;  // the last order ends the song
    w.text("IMPM", 4);
    w.text("kw3 test it", 26);
    w.u16(0x1004);
    w.u16(orders), w.u16(0), w.u16(smp), w.u16(patterns);
    w.u16(0x0214), w.u16(0x0200);
    w.u16(1), w.u16(0);  // stereo, samples without instruments
    w.u8(128), w.u8(48), w.u8(6), w.u8(125), w.u8(128), w.u8(0);
    w.u16(0), w.u32(0), w.u32(0);
    // 32 is the centre; adding 128 disables the channels beyond those asked for.
    for (int c = 0; c < 64; ++c) w.u8(c < channels ? 32 : 32 | 128);
    for (int c = 0; c < 64; ++c) w.u8(64);
    for (int p = 0; p < patterns; ++p) w.u8(p);
    w.u8(255);
    const size_t samplePointers = w.b.size();
    // One table of 32-bit file offsets, samples first and patterns after them, so pattern p is
    // entry smp + p.
    w.pad(samplePointers + 4 * static_cast<size_t>(smp + patterns));
    std::vector<size_t> dataPointers;
    for (int i = 0; i < smp; ++i) {
        const auto& sd = samples[static_cast<size_t>(i)];
        const auto len = static_cast<uint32_t>(sd.data.size());
        PutLE32(&w.b[samplePointers + 4 * static_cast<size_t>(i)],
                static_cast<uint32_t>(w.b.size()));
        w.text("IMPS", 4);
        w.text("", 12);
        // The third byte holds the flags: 1 for data present, 16 for a loop, so a looped sample
        // with data gets 17.
        w.u8(0), w.u8(64), w.u8((len ? 1 : 0) | (sd.loop && len ? 16 : 0)), w.u8(64);
        w.text("sample " + std::to_string(i), 26);
        w.u8(1), w.u8(32);
        w.u32(len), w.u32(0), w.u32(sd.loop ? len : 0), w.u32(8363), w.u32(0), w.u32(0);
        dataPointers.push_back(w.b.size());
        w.u32(0);
        w.u8(0), w.u8(0), w.u8(0), w.u8(0);
    }
    for (int p = 0; p < patterns; ++p) {
        PutLE32(&w.b[samplePointers + 4 * static_cast<size_t>(smp + p)],
                static_cast<uint32_t>(w.b.size()));
        const size_t sizeAt = w.b.size();
        // The length, the row count and four reserved bytes make an 8-byte header that the patched
        // length leaves out.
        w.u16(0), w.u16(64), w.u32(0);
        const size_t start = w.b.size();
        for (int row = 0; row < 64; ++row) {
            for (int c = 0; c < channels && smp > 0; ++c) {
                if (row % 4 != 0) continue;
                // Channels count from one here; bit 7 says that a mask byte follows, and mask 3
                // announces note and instrument.
                w.u8((c + 1) | 0x80), w.u8(3);
                w.u8(60 + (row / 4 + p + c) % 12);
                w.u8((row / 4 + c) % smp + 1);
            }
            w.u8(0);
        }
        w.put16(sizeAt, static_cast<int>(w.b.size() - start));
    }
    for (int i = 0; i < smp; ++i) {
        const auto& sd = samples[static_cast<size_t>(i)];
        PutLE32(&w.b[dataPointers[static_cast<size_t>(i)]], static_cast<uint32_t>(w.b.size()));
        for (int8_t v : sd.data) w.u8(static_cast<uint8_t>(v));
    }
    return w.b;
}

}  // namespace testmodules
