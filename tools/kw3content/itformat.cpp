// Impulse Tracker modules (format 2.14): a header with the order list and the channels'
// pans, one instrument per sample carrying the sample's volume envelope, signed 8-bit
// samples and packed patterns. IT counts an octave higher than S3M and XM: our note 48
// (a sample at its own rate) is C-5 there.
#include <algorithm>
#include <stdexcept>

#include "bytewriter.h"
#include "trackerformats.h"

namespace {

constexpr size_t IT_HEADER = 192;
constexpr size_t IT_INSTRUMENT = 554;
constexpr size_t IT_SAMPLE = 80;
constexpr int IT_NOTE_OFFSET = 12;
constexpr int IT_NOTE_OFF = 255;
constexpr int IT_ORDER_END = 255;
// A key-off on an instrument without an envelope starts its fade-out; this one is over in
// eight ticks, near the instant silence an XM key-off gives such a note.
constexpr int IT_QUICK_FADE = 128;

int ITEffect(fx_t fx) {
    switch (fx) {
        case FX_SPEED: return 1;      // A
        case FX_VOLSLIDE: return 4;   // D
        case FX_VIBRATO: return 8;    // H
        case FX_ARPEGGIO: return 10;  // J
        case FX_TEMPO: return 20;     // T
        default: return 0;
    }
}

int Pan64(int pan255) {
    return (std::clamp(pan255, 0, 255) * 64 + 127) / 255;
}

std::vector<uint8_t> PackPattern(const pattern_t& p, int channels) {
    if (p.rows < 1 || p.rows > 200) throw std::runtime_error("IT patterns have 1 to 200 rows");
    bytewriter_c w;
    for (int r = 0; r < p.rows; ++r) {
        for (int ch = 0; ch < channels && ch < p.width; ++ch) {
            const cell_t& c = p.At(r, ch);
            int mask = 0;
            if (c.note != NOTE_NONE) mask |= 1;
            if (c.instrument != 0) mask |= 2;
            if (c.volume >= 0) mask |= 4;
            if (c.fx != FX_NONE) mask |= 8;
            if (mask == 0) continue;
            w.U8(0x80 | (ch + 1));
            w.U8(mask);
            if (mask & 1) {
                int note = IT_NOTE_OFF;
                if (c.note >= 0) {
                    note = c.note + IT_NOTE_OFFSET;
                    if (note > 119) throw std::runtime_error("note out of the IT range");
                }
                w.U8(note);
            }
            if (mask & 2) w.U8(c.instrument);
            if (mask & 4) w.U8(std::clamp(c.volume, 0, 64));
            if (mask & 8) {
                w.U8(ITEffect(c.fx));
                w.U8(c.param);
            }
        }
        w.U8(0);
    }
    return w.bytes;
}

// The instrument playing sample number (1-based) on every note, with its envelope.
void Instrument(bytewriter_c& w, const sample_t& s, int number, bool panByInstrument) {
    const size_t start = w.Size();
    w.Text("IMPI", 4);
    w.Text(s.name, 12);
    w.U8(0);
    w.U8(0);  // new note cuts the old one, as in S3M and XM
    w.U8(0);
    w.U8(0);
    const envelope_t& e = s.envelope;
    // XM counts fade-out in 65536ths of the volume a tick, IT in 1024ths.
    const int fade = e.points.empty() ? IT_QUICK_FADE : std::min((e.fadeout + 32) / 64, 256);
    w.U16(static_cast<unsigned>(fade));
    w.U8(0);    // pitch-pan separation
    w.U8(60);   // around C-5
    w.U8(128);  // global volume
    w.U8(panByInstrument ? Pan64(s.panning) : 0x80 | 32);
    w.U8(0);  // no random volume
    w.U8(0);  // no random pan
    w.U16(0);
    w.U8(1);  // one sample
    w.U8(0);
    w.Text(s.name, 26);
    w.U8(0);  // no filter
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U16(0);
    for (int note = 0; note < 120; ++note) {
        w.U8(note);
        w.U8(number);
    }
    if (e.points.size() > 25) throw std::runtime_error("an IT envelope has at most 25 points");
    const int sustain = e.sustain >= 0 ? e.sustain : 0;
    w.U8(e.points.empty() ? 0 : (1 | (e.sustain >= 0 ? 4 : 0)));
    w.U8(static_cast<unsigned>(e.points.size()));
    w.U8(0);  // no loop
    w.U8(0);
    w.U8(sustain);
    w.U8(sustain);
    for (size_t i = 0; i < 25; ++i) {
        w.U8(i < e.points.size() ? std::clamp(e.points[i].second, 0, 64) : 0);
        w.U16(i < e.points.size() ? static_cast<unsigned>(e.points[i].first) : 0);
    }
    w.U8(0);
    w.Zeros(2 * 82);  // no pan or pitch envelope
    while (w.Size() - start < IT_INSTRUMENT) w.U8(0);
}

}  // namespace

std::vector<uint8_t> EncodeIT(const module_t& m) {
    if (m.channels < 1 || m.channels > 64)
        throw std::runtime_error("IT songs have 1 to 64 channels");
    if (m.orders.empty() || m.orders.size() > 255) throw std::runtime_error("1 to 255 orders");
    if (m.samples.empty() || m.samples.size() > 99)
        throw std::runtime_error("IT songs here have 1 to 99 samples");
    if (m.patterns.size() > 200) throw std::runtime_error("IT songs have at most 200 patterns");
    // A song that pans by channel keeps its channel pans; one without them (as the XM songs
    // are written) pans by instrument.
    const bool panByInstrument = m.panning.empty();
    std::vector<int> orders = m.orders;
    orders.push_back(IT_ORDER_END);

    bytewriter_c w;
    w.Text("IMPM", 4);
    w.Text(m.title, 26);
    w.U8(4);   // row highlights: beat
    w.U8(16);  // and bar
    w.U16(static_cast<unsigned>(orders.size()));
    w.U16(static_cast<unsigned>(m.samples.size()));  // instruments
    w.U16(static_cast<unsigned>(m.samples.size()));
    w.U16(static_cast<unsigned>(m.patterns.size()));
    w.U16(0x0214);  // written as by 2.14
    w.U16(0x0214);
    w.U16(1 | 4 | 8);  // stereo, instruments, linear slides
    w.U16(0);
    w.U8(128);  // global volume
    w.U8(48);   // mix volume, as the S3M songs' master volume
    w.U8(m.speed);
    w.U8(m.tempo);
    w.U8(128);  // full stereo separation
    w.U8(0);
    w.U16(0);  // no message
    w.U32(0);
    w.U32(0);
    for (int ch = 0; ch < 64; ++ch) {
        const int pan = ch < static_cast<int>(m.panning.size()) ? m.panning[ch] : 128;
        w.U8(ch < m.channels ? Pan64(pan) : 0x80 | 32);  // bit 7: channel off
    }
    for (int ch = 0; ch < 64; ++ch) w.U8(64);
    if (w.Size() != IT_HEADER) throw std::logic_error("IT header size");
    for (int o : orders) w.U8(o);
    const size_t insPointers = w.Size();
    w.Zeros(m.samples.size() * 4);
    const size_t smpPointers = w.Size();
    w.Zeros(m.samples.size() * 4);
    const size_t patPointers = w.Size();
    w.Zeros(m.patterns.size() * 4);

    for (size_t i = 0; i < m.samples.size(); ++i) {
        w.PutU32(insPointers + i * 4, static_cast<uint32_t>(w.Size()));
        Instrument(w, m.samples[i], static_cast<int>(i + 1), panByInstrument);
    }
    std::vector<size_t> headerAt;
    for (size_t i = 0; i < m.samples.size(); ++i) {
        const sample_t& s = m.samples[i];
        headerAt.push_back(w.Size());
        w.PutU32(smpPointers + i * 4, static_cast<uint32_t>(w.Size()));
        const size_t start = w.Size();
        w.Text("IMPS", 4);
        w.Text(s.name, 12);
        w.U8(0);
        w.U8(64);  // global volume
        w.U8((s.data.empty() ? 0 : 1) | (s.loopLength > 0 ? 0x10 : 0));
        w.U8(std::clamp(s.volume, 0, 64));
        w.Text(s.name, 26);
        w.U8(1);   // signed data
        w.U8(32);  // default pan, not used
        w.U32(static_cast<uint32_t>(s.data.size()));
        w.U32(static_cast<uint32_t>(s.loopStart));
        w.U32(static_cast<uint32_t>(s.loopLength > 0 ? s.loopStart + s.loopLength : 0));
        w.U32(SAMPLE_RATE_BASE);
        w.U32(0);  // no sustain loop
        w.U32(0);
        w.U32(0);    // data pointer, set below
        w.Zeros(4);  // no auto-vibrato
        if (w.Size() - start != IT_SAMPLE) throw std::logic_error("IT sample header size");
    }
    for (size_t i = 0; i < m.patterns.size(); ++i) {
        const pattern_t& p = m.patterns[i];
        w.PutU32(patPointers + i * 4, static_cast<uint32_t>(w.Size()));
        std::vector<uint8_t> packed = PackPattern(p, m.channels);
        if (packed.size() > 0xFFFF) throw std::runtime_error("IT pattern too large");
        w.U16(static_cast<unsigned>(packed.size()));
        w.U16(static_cast<unsigned>(p.rows));
        w.Zeros(4);
        w.bytes.insert(w.bytes.end(), packed.begin(), packed.end());
    }
    for (size_t i = 0; i < m.samples.size(); ++i) {
        w.PutU32(headerAt[i] + 72, static_cast<uint32_t>(w.Size()));
        for (int8_t v : m.samples[i].data) w.U8(static_cast<uint8_t>(v));
    }
    return w.bytes;
}
