/*
 * Writes musical parts into the patterns of a module the caller owns, one bar of 16 steps at a
 * time. A part is given as a string with one character per step; the writers turn scale degrees
 * into notes through Note and reach cells through At, which checks the upper limits. AddPattern
 * comes first, since its index is what the writers take. Steps without a meaning in a part's
 * string leave the cell as it was, so parts can be layered, and a later write to the same cell
 * wins. Motif touches no pattern: it makes degrees that suit Tune.
 */
#include "composer.h"

#include <algorithm>
#include <stdexcept>

composer_c::composer_c(module_t& m, int t, const std::array<int, 7>& s)
    : song(m), tonic(t), scale(s) {}

int composer_c::AddPattern() {
    // 64 rows are the four bars of 16 steps that At addresses.
    song.patterns.emplace_back(song.channels, 64);
    return static_cast<int>(song.patterns.size()) - 1;
}

cell_t& composer_c::At(int pattern, int bar, int step, int channel) {
    if (channel >= song.channels || bar > 3 || step > 15)
        throw std::runtime_error("composer: cell outside the pattern");
    // Bar 2, step 5 is row 37.
    return song.patterns[pattern].At(bar * 16 + step, channel);
}

int composer_c::Note(int degree, int octave) const {
    // Division rounded down, since C++ rounds towards zero. Degree -1 gives octave -1 and d = 6,
    // the seventh below the tonic; degree 9 gives octave 1 and d = 2. d thus stays within the
    // seven scale entries.
    int oct = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    int d = degree - oct * 7;
    return tonic + 12 * (octave + oct) + scale[d];
}

// An accent adds 12 up to the cap of 64, and a soft hit takes five eighths, rounded down: base 52
// gives 64 and 32.
int composer_c::Volume(char c, int base) {
    switch (c) {
        case 'X': return std::min(64, base + 12);
        case 'o': return base * 5 / 8;
        default: return base;
    }
}

void composer_c::Hits(int pattern, int bar, int channel, int instrument, int note,
                      const std::string& steps) {
    for (int i = 0; i < 16 && i < static_cast<int>(steps.size()); ++i) {
        char c = steps[i];
        if (c == '-') {
            At(pattern, bar, i, channel).note = NOTE_OFF;
        } else if (c == 'X' || c == 'x' || c == 'o') {
            cell_t& cell = At(pattern, bar, i, channel);
            cell.note = note;
            cell.instrument = instrument;
            cell.volume = Volume(c, 52);
        }
    }
}

void composer_c::Chord(int pattern, int bar, int firstChannel, int voices, int instrument,
                       int degree, int octave, const std::string& steps, int volume) {
    for (int v = 0; v < voices; ++v) {
        // Every second degree stacks thirds within the scale: three voices on degree 4 take 4, 6
        // and 8, and Note carries the 8 into the next octave.
        int note = Note(degree + 2 * v, octave);
        for (int i = 0; i < 16 && i < static_cast<int>(steps.size()); ++i) {
            char c = steps[i];
            cell_t& cell = At(pattern, bar, i, firstChannel + v);
            if (c == '-') cell.note = NOTE_OFF;
            if (c == 'X' || c == 'x' || c == 'o') {
                cell.note = note;
                cell.instrument = instrument;
                cell.volume = Volume(c, volume);
            }
        }
    }
}

void composer_c::Bass(int pattern, int bar, int channel, int instrument, int degree, int octave,
                      const std::string& steps, int volume) {
    for (int i = 0; i < 16 && i < static_cast<int>(steps.size()); ++i) {
        char c = steps[i];
        int note = NOTE_NONE;
        switch (c) {
            case 'r': note = Note(degree, octave); break;
            case 'f': note = Note(degree + 4, octave); break;
            case 't': note = Note(degree + 2, octave); break;
            // Here 'o' is the root an octave up, not a soft hit as in the other parts. Bass has no
            // accents; its notes share one volume.
            case 'o': note = Note(degree, octave + 1); break;
            case '-': note = NOTE_OFF; break;
            default: continue;
        }
        cell_t& cell = At(pattern, bar, i, channel);
        cell.note = note;
        if (note >= 0) {
            cell.instrument = instrument;
            cell.volume = volume;
        }
    }
}

// Returns how many degrees were used, so a caller can add it to from and carry the phrase on in
// the next bar. The list wraps around: with 8 degrees, from = 6 and four hits, entries 6, 7, 0 and
// 1 play. It must not be empty if the rhythm has a hit.
size_t composer_c::Tune(int pattern, int bar, int channel, int instrument, int degree, int octave,
                        const std::string& rhythm, const std::vector<int>& degrees, size_t from,
                        int volume) {
    size_t used = 0;
    for (int i = 0; i < 16 && i < static_cast<int>(rhythm.size()); ++i) {
        char c = rhythm[i];
        cell_t& cell = At(pattern, bar, i, channel);
        if (c == '-') {
            cell.note = NOTE_OFF;
        } else if (c == 'x' || c == 'X' || c == 'o') {
            cell.note = Note(degree + degrees[(from + used) % degrees.size()], octave);
            cell.instrument = instrument;
            cell.volume = Volume(c, volume);
            ++used;
        }
    }
    return used;
}

void composer_c::Arpeggio(int pattern, int bar, int channel, int instrument, int degree, int octave,
                          const std::string& steps, int volume) {
    int root = Note(degree, octave);
    // Distances from the root in semitones, which follow the scale. A major triad gives 4 and 7,
    // packed below as 0x47, so each must fit in four bits.
    int third = Note(degree + 2, octave) - root, fifth = Note(degree + 4, octave) - root;
    for (int i = 0; i < 16; ++i) {
        cell_t& cell = At(pattern, bar, i, channel);
        // A short string is filled up with '.', which keeps the arpeggio running to the end of the
        // bar without striking a new note. A space leaves the cell untouched.
        char c = i < static_cast<int>(steps.size()) ? steps[i] : '.';
        if (c == 'x' || c == 'X' || c == 'o') {
            cell.note = root;
            cell.instrument = instrument;
            cell.volume = Volume(c, volume);
        }
        if (c != '-' && c != ' ') {
            cell.fx = FX_ARPEGGIO;
            cell.param = (third << 4) | fifth;
        } else if (c == '-') {
            cell.note = NOTE_OFF;
        }
    }
}

std::vector<int> composer_c::Motif(random_c& rng, int n) {
    static const int chordTones[] = {0, 2, 4, 7};
    std::vector<int> out;
    int d = chordTones[rng.Int(0, 3)];
    for (int i = 0; i < n; ++i) {
        if (i % 4 == 0) {
            // Strong beat: the nearest chord tone to where the line is.
            int best = 0;
            for (int t : chordTones)
                if (std::abs(t - d) < std::abs(best - d) ||
                    (std::abs(t - d) == std::abs(best - d) && rng.Chance(0.5)))
                    best = t;
            d = best;
        } else {
            int step = rng.Int(-2, 2);
            // A zero step becomes one up or down so the line keeps moving; only the clamp below
            // can repeat a degree, as when 9 tries to rise.
            if (step == 0) step = rng.Chance(0.5) ? 1 : -1;
            d = std::clamp(d + step, -2, 9);
        }
        out.push_back(d);
    }
    return out;
}
