// FastTracker 2 modules: a header with the order table, packed patterns, and one
// instrument per sample with its envelope; sample data stored as byte deltas.
#include <algorithm>
#include <stdexcept>

#include "bytewriter.h"
#include "trackerformats.h"

namespace {

constexpr uint32_t XM_INSTRUMENT_HEADER = 263;  // what FastTracker 2 itself writes
// Must equal the bytes written per sample before its data: three 32-bit fields, six single bytes
// and the 22-byte name.
constexpr uint32_t XM_SAMPLE_HEADER = 40;

// Speed and tempo share one effect, which players tell apart by the parameter: below 0x20 it sets
// the speed, from there on the tempo.
int XMEffect(fx_t fx) {
    switch (fx) {
        case FX_VIBRATO: return 0x4;
        case FX_VOLSLIDE: return 0xA;
        case FX_SPEED:
        case FX_TEMPO: return 0xF;
        default: return 0x0;
    }
}

// Writes one packed cell: a flag byte, then only the fields it announces, in fixed order. Note 48
// with instrument 2 and nothing else becomes 0x83, 49, 2; an empty cell is the single byte 0x80.
void Cell(bytewriter_c& w, const cell_t& c) {
    int note = 0;
    if (c.note == NOTE_OFF)
        note = 97;
    else if (c.note >= 0) {
        // XM counts notes from 1, with 0 for none, so 0 to 95 become 1 to 96. 97 is the key-off
        // handled above.
        note = c.note + 1;
        if (note < 1 || note > 96) throw std::runtime_error("note out of the XM range");
    }
    int mask = 0;
    if (note) mask |= 1;
    if (c.instrument) mask |= 2;
    if (c.volume >= 0) mask |= 4;
    if (c.fx != FX_NONE) mask |= 8 | 16;
    // The top bit marks the byte as flags; without it a player would read a plain note.
    w.U8(0x80 | mask);
    if (mask & 1) w.U8(note);
    if (mask & 2) w.U8(c.instrument);
    // Volumes 0 to 64 occupy 0x10 to 0x50 in the volume column. Zero is a real volume, which is
    // why a negative value stands for none.
    if (mask & 4) w.U8(0x10 + c.volume);
    if (mask & 8) w.U8(XMEffect(c.fx));
    if (mask & 16) w.U8(c.param);
}

}  // namespace

std::vector<uint8_t> EncodeXM(const module_t& m) {
    if (m.channels < 2 || m.channels > 32 || m.channels % 2 != 0)
        throw std::runtime_error("XM songs have an even number of channels up to 32");
    if (m.orders.empty() || m.orders.size() > 256) throw std::runtime_error("1 to 256 orders");
    bytewriter_c w;
    w.Text("Extended Module: ", 17);
    w.Text(m.title, 20);
    w.U8(0x1A);
    w.Text("kw3content", 20, ' ');
    w.U16(0x0104);
    // The header size counts from this field itself: 4 bytes, eight 16-bit values and the 256-byte
    // order table, which is written in full however short the song.
    w.U32(276);
    w.U16(static_cast<unsigned>(m.orders.size()));
    w.U16(0);  // restart at the first order
    w.U16(static_cast<unsigned>(m.channels));
    w.U16(static_cast<unsigned>(m.patterns.size()));
    w.U16(static_cast<unsigned>(m.samples.size()));
    w.U16(1);  // linear frequency table
    w.U16(static_cast<unsigned>(m.speed));
    w.U16(static_cast<unsigned>(m.tempo));
    for (size_t i = 0; i < 256; ++i) w.U8(i < m.orders.size() ? m.orders[i] : 0);

    for (const pattern_t& p : m.patterns) {
        w.U32(9);
        w.U8(0);
        w.U16(static_cast<unsigned>(p.rows));
        // The packed size is known only after the cells are written, so a zero holds its place and
        // is patched below.
        size_t sizeAt = w.Size();
        w.U16(0);
        size_t start = w.Size();
        // A pattern narrower than the song is filled up with default cells, because a player
        // expects every channel in each row.
        for (int r = 0; r < p.rows; ++r)
            for (int ch = 0; ch < m.channels; ++ch) Cell(w, ch < p.width ? p.At(r, ch) : cell_t{});
        w.PutU16(sizeAt, static_cast<unsigned>(w.Size() - start));
    }

    for (const sample_t& s : m.samples) {
        size_t start = w.Size();
        w.U32(XM_INSTRUMENT_HEADER);
        w.Text(s.name, 22);
        w.U8(0);
        w.U16(1);
        w.U32(XM_SAMPLE_HEADER);
        w.Zeros(96);  // every note plays sample 0
        const envelope_t& e = s.envelope;
        if (e.points.size() > 12) throw std::runtime_error("an XM envelope has at most 12 points");
        // All 12 slots are written, used or not, since the fields after them sit at fixed offsets.
        for (size_t i = 0; i < 12; ++i) {
            w.U16(i < e.points.size() ? e.points[i].first : 0);
            w.U16(i < e.points.size() ? e.points[i].second : 0);
        }
        w.Zeros(48);  // no panning envelope
        w.U8(static_cast<unsigned>(e.points.size()));
        w.U8(0);
        w.U8(e.sustain >= 0 ? e.sustain : 0);
        w.U8(0);
        w.U8(0);
        w.Zeros(3);
        // Bit 1 switches the envelope on and bit 2 its sustain point. Without a sustain the index
        // above is written as 0, and this clear bit makes players ignore it.
        w.U8(e.points.empty() ? 0 : (1 | (e.sustain >= 0 ? 2 : 0)));
        w.U8(0);
        w.Zeros(4);  // no auto-vibrato
        w.U16(static_cast<unsigned>(e.fadeout));
        // The fields so far fill 243 bytes; zeros make up the declared 263, so that the sample
        // header starts where players look for it.
        w.U16(0);
        while (w.Size() - start < XM_INSTRUMENT_HEADER) w.U8(0);

        w.U32(static_cast<uint32_t>(s.data.size()));
        w.U32(static_cast<uint32_t>(s.loopStart));
        w.U32(static_cast<uint32_t>(s.loopLength));
        w.U8(s.volume);
        w.U8(0);                         // finetune
        w.U8(s.loopLength > 0 ? 1 : 0);  // forward loop, 8 bits
        // An XM note with an instrument takes the sample's panning, so the placing lives here.
        w.U8(static_cast<unsigned>(std::clamp(s.panning, 0, 255)));
        w.U8(0);  // relative note
        w.U8(0);
        w.Text(s.name, 22);
        int8_t previous = 0;
        for (int8_t v : s.data) {
            // The difference wraps modulo 256, and so does the player's sum: from 120 to -120 is
            // stored as 16, and 120 + 16 wraps back to -120.
            w.U8(static_cast<uint8_t>(v - previous));
            previous = v;
        }
    }
    return w.bytes;
}
