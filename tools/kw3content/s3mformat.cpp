// Scream Tracker 3 modules: a header, parapointers (offsets in 16-byte paragraphs) to
// instruments and packed patterns, unsigned 8-bit sample data.
#include <stdexcept>

#include "bytewriter.h"
#include "trackerformats.h"

namespace {

// The format numbers its effects by letter, A = 1 to Z = 26. An effect without a case here becomes
// 0, no command.
int S3MEffect(fx_t fx) {
    switch (fx) {
        case FX_SPEED: return 1;      // A
        case FX_VOLSLIDE: return 4;   // D
        case FX_VIBRATO: return 8;    // H
        case FX_ARPEGGIO: return 10;  // J
        case FX_TEMPO: return 20;     // T
        default: return 0;
    }
}

// A row is a run of entries closed by a 0 byte. An entry starts with a byte that holds the channel
// in its low bits and flags for what follows: 0x20 note and instrument, 0x40 volume, 0x80 effect
// and parameter.
std::vector<uint8_t> PackPattern(const pattern_t& p, int channels) {
    bytewriter_c w;
    // Room for the packed length, which is filled in at the end and counts these two bytes too.
    w.U16(0);
    // The format has 64 rows in every pattern, so a shorter one is filled up with empty cells.
    for (int r = 0; r < 64; ++r) {
        for (int ch = 0; ch < channels; ++ch) {
            const cell_t& c = r < p.rows ? p.At(r, ch) : cell_t{};
            int what = 0;
            if (c.note != NOTE_NONE || c.instrument != 0) what |= 0x20;
            if (c.volume >= 0) what |= 0x40;
            if (c.fx != FX_NONE) what |= 0x80;
            // An empty cell takes no space. Writing it for channel 0 would also give a 0 byte,
            // which ends the row.
            if (what == 0) continue;
            w.U8(what | ch);
            if (what & 0x20) {
                // 255 stands for no new note, as in a cell that only names an instrument; 254 cuts
                // the note.
                int note = 255;
                if (c.note == NOTE_OFF)
                    note = 254;
                else if (c.note >= 0) {
                    if (c.note > 9 * 12 + 11) throw std::runtime_error("note out of the S3M range");
                    // Octave in the high four bits, semitone in the low four: note 61 is octave 5,
                    // semitone 1, so 0x51.
                    note = ((c.note / 12) << 4) | (c.note % 12);
                }
                w.U8(note);
                w.U8(c.instrument);
            }
            if (what & 0x40) w.U8(c.volume);
            if (what & 0x80) {
                w.U8(S3MEffect(c.fx));
                w.U8(c.param);
            }
        }
        w.U8(0);
    }
    w.PutU16(0, static_cast<unsigned>(w.Size()));
    return w.bytes;
}

}  // namespace

// Writes the file front to back. The pointer tables go out as zeros and are patched once each
// instrument, pattern and sample has its place.
std::vector<uint8_t> EncodeS3M(const module_t& m) {
    if (m.channels < 1 || m.channels > 16)
        throw std::runtime_error("S3M songs here have 1 to 16 channels");
    std::vector<int> orders = m.orders;
    // 255 marks the end of the song, so the padding entry plays nothing.
    if (orders.size() % 2 != 0) orders.push_back(255);  // the order count is kept even

    bytewriter_c w;
    w.Text(m.title, 28);
    w.U8(0x1A);
    w.U8(16);  // ST3 module
    w.Zeros(2);
    w.U16(static_cast<unsigned>(orders.size()));
    w.U16(static_cast<unsigned>(m.samples.size()));
    w.U16(static_cast<unsigned>(m.patterns.size()));
    w.U16(0);       // flags
    w.U16(0x1320);  // written by ST 3.20
    w.U16(2);       // samples are unsigned
    w.Text("SCRM", 4);
    w.U8(64);  // global volume
    w.U8(m.speed);
    w.U8(m.tempo);
    w.U8(0x80 | 0x30);  // stereo, master volume 48
    w.U8(16);           // ultra-click removal
    w.U8(252);          // a panning table follows
    w.Zeros(8);
    w.U16(0);
    // Channels 0, 1, 2, 3 become 0, 8, 1, 9. There are eight on each side, which is why 16 is the
    // limit; 255 marks an unused channel.
    for (int ch = 0; ch < 32; ++ch) {
        // Alternate left and right hardware channels; the pan table places them exactly.
        if (ch < m.channels)
            w.U8(ch % 2 == 0 ? ch / 2 : 8 + ch / 2);
        else
            w.U8(255);
    }
    for (int o : orders) w.U8(o);
    size_t insPointers = w.Size();
    w.Zeros(m.samples.size() * 2);
    size_t patPointers = w.Size();
    w.Zeros(m.patterns.size() * 2);
    for (int ch = 0; ch < 32; ++ch) {
        // A channel without a panning entry gets the middle: 128 * 15 / 255 is 7 on the file's
        // scale of 0 to 15. The 0x20 bit marks the entry as set.
        int pan = ch < static_cast<int>(m.panning.size()) ? m.panning[ch] : 128;
        w.U8(ch < m.channels ? 0x20 | (pan * 15 / 255) : 0);
    }

    std::vector<size_t> headerAt;
    for (size_t i = 0; i < m.samples.size(); ++i) {
        // Pointers count in units of 16 bytes, so whatever they point to must start on such a
        // boundary.
        w.Align(16);
        headerAt.push_back(w.Size());
        w.PutU16(insPointers + i * 2, static_cast<unsigned>(w.Size() / 16));
        const sample_t& s = m.samples[i];
        w.U8(1);
        w.Text(s.name, 12);
        w.Zeros(3);  // sample data parapointer, set below
        w.U32(static_cast<uint32_t>(s.data.size()));
        w.U32(static_cast<uint32_t>(s.loopStart));
        // The format wants the loop's end, not its length: start 100 and length 50 give 150.
        w.U32(static_cast<uint32_t>(s.loopLength > 0 ? s.loopStart + s.loopLength : 0));
        w.U8(s.volume);
        w.U8(0);
        w.U8(0);
        w.U8(s.loopLength > 0 ? 1 : 0);
        w.U32(SAMPLE_RATE_BASE);
        w.Zeros(12);
        w.Text(s.name, 28);
        w.Text("SCRS", 4);
    }
    for (size_t i = 0; i < m.patterns.size(); ++i) {
        w.Align(16);
        w.PutU16(patPointers + i * 2, static_cast<unsigned>(w.Size() / 16));
        std::vector<uint8_t> packed = PackPattern(m.patterns[i], m.channels);
        w.bytes.insert(w.bytes.end(), packed.begin(), packed.end());
    }
    for (size_t i = 0; i < m.samples.size(); ++i) {
        w.Align(16);
        size_t para = w.Size() / 16;
        if (para > 0xFFFFFF) throw std::runtime_error("S3M file too large");
        // The 24-bit paragraph number is stored with its high byte first, at offset 13 after the
        // type and the file name, and its low 16 bits at offset 14.
        w.bytes[headerAt[i] + 13] = static_cast<uint8_t>(para >> 16);
        w.PutU16(headerAt[i] + 14, static_cast<unsigned>(para & 0xFFFF));
        // Flipping the top bit turns signed into unsigned: -128 becomes 0, 0 becomes 128 and 127
        // becomes 255.
        for (int8_t v : m.samples[i].data) w.U8(static_cast<uint8_t>(v) ^ 0x80);
    }
    return w.bytes;
}
