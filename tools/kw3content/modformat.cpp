// ProTracker modules: 31 sample headers, a 128-entry order table, "M.K.", four-channel
// patterns of 64 rows addressed by Amiga periods, signed 8-bit samples.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "bytewriter.h"
#include "trackerformats.h"

namespace {

// ProTracker's own period table, finetune 0, for its three octaves.
const unsigned periods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

void Cell(bytewriter_c& w, const cell_t& c) {
    unsigned period = 0;
    if (c.note >= 0) {
        int i = c.note - (NOTE_BASE - 12);
        if (i < 0 || i >= 36)
            throw std::runtime_error("note outside the three ProTracker octaves: " +
                                     std::to_string(c.note));
        period = periods[i];
    }
    unsigned fx = 0, param = static_cast<unsigned>(c.param);
    // One effect a cell: where a note starts with a volume, the volume wins and the
    // arpeggio takes over from the next row, or the note would play at its sample's volume.
    fx_t effect = c.fx == FX_ARPEGGIO && c.note >= 0 && c.volume >= 0 ? FX_NONE : c.fx;
    switch (effect) {
        case FX_ARPEGGIO: fx = 0x0; break;
        case FX_VIBRATO: fx = 0x4; break;
        case FX_VOLSLIDE: fx = 0xA; break;
        case FX_SPEED: fx = 0xF; break;
        case FX_TEMPO: fx = 0xF; break;
        case FX_NONE:
            // No volume column in this format: a volume rides on the set-volume effect.
            if (c.volume >= 0) {
                fx = 0xC;
                param = static_cast<unsigned>(c.volume);
            } else {
                param = 0;
            }
            break;
    }
    unsigned ins = static_cast<unsigned>(c.instrument);
    w.U8((ins & 0xF0) | ((period >> 8) & 0x0F));
    w.U8(period & 0xFF);
    w.U8(((ins & 0x0F) << 4) | fx);
    w.U8(param);
}

}  // namespace

std::vector<uint8_t> EncodeMOD(const module_t& m) {
    if (m.channels != 4) throw std::runtime_error("an M.K. module has four channels");
    if (m.samples.size() > 31) throw std::runtime_error("an M.K. module has at most 31 samples");
    if (m.orders.empty() || m.orders.size() > 128) throw std::runtime_error("1 to 128 orders");
    bytewriter_c w;
    w.Text(m.title, 20);
    std::vector<std::vector<int8_t>> data;
    for (size_t i = 0; i < 31; ++i) {
        sample_t s = i < m.samples.size() ? m.samples[i] : sample_t{};
        if (s.data.size() % 2 != 0) s.data.push_back(0);
        if (s.data.size() > 131070) throw std::runtime_error("sample too long for ProTracker");
        w.Text(s.name, 22);
        w.U16BE(static_cast<unsigned>(s.data.size() / 2));
        w.U8(0);
        w.U8(std::min(s.volume, 64));
        if (s.loopLength > 0) {
            w.U16BE(static_cast<unsigned>(s.loopStart / 2));
            w.U16BE(static_cast<unsigned>(s.loopLength / 2));
        } else {
            w.U16BE(0);
            w.U16BE(1);
        }
        data.push_back(s.data);
    }
    w.U8(static_cast<unsigned>(m.orders.size()));
    w.U8(127);
    for (size_t i = 0; i < 128; ++i) w.U8(i < m.orders.size() ? m.orders[i] : 0);
    w.Text("M.K.", 4);
    int used = 1 + *std::max_element(m.orders.begin(), m.orders.end());
    if (used > static_cast<int>(m.patterns.size()))
        throw std::runtime_error("order names a missing pattern");
    for (int p = 0; p < used; ++p)
        for (int r = 0; r < 64; ++r)
            for (int ch = 0; ch < 4; ++ch)
                Cell(w, r < m.patterns[p].rows ? m.patterns[p].At(r, ch) : cell_t{});
    for (const auto& d : data)
        for (int8_t v : d) w.U8(static_cast<uint8_t>(v));
    return w.bytes;
}
