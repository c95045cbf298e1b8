// Writing music into a module_t bar by bar: a pattern is four bars of sixteen steps, and
// parts are given as step strings ("X...x...") and as scale degrees over a chord, so
// every song stays in its key.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "module.h"
#include "random.h"

class composer_c {
  public:
    // tonic: the note of scale degree 0 at octave 0.
    composer_c(module_t& m, int tonic, const std::array<int, 7>& scale);

    int AddPattern();
    cell_t& At(int pattern, int bar, int step, int channel);
    // Degrees below 0 or above 6 continue into the neighbouring octaves.
    int Note(int degree, int octave) const;

    // One note repeated on the marked steps: 'X' loud, 'x' normal, 'o' soft, '-' note off.
    void Hits(int pattern, int bar, int channel, int instrument, int note,
              const std::string& steps);
    // The chord on `degree` (triad, or with its seventh when voices is 4), one voice per
    // channel from firstChannel, on the marked steps.
    void Chord(int pattern, int bar, int firstChannel, int voices, int instrument, int degree,
               int octave, const std::string& steps, int volume);
    // A bass line: 'r' root, 'f' fifth, 'o' root an octave up, 't' third, '-' off.
    void Bass(int pattern, int bar, int channel, int instrument, int degree, int octave,
              const std::string& steps, int volume);
    // A tune: each 'x' of the rhythm takes the next of the degrees, counted from the
    // chord's root; returns how many degrees were used.
    size_t Tune(int pattern, int bar, int channel, int instrument, int degree, int octave,
                const std::string& rhythm, const std::vector<int>& degrees, size_t from,
                int volume);
    // A tracker arpeggio over the chord on one channel: the note on the marked steps and
    // the arpeggio effect on every step of the bar.
    void Arpeggio(int pattern, int bar, int channel, int instrument, int degree, int octave,
                  const std::string& steps, int volume);

    // A singable line of n degrees: mostly steps, chord tones on the strong beats.
    static std::vector<int> Motif(random_c& rng, int n);

  private:
    static int Volume(char c, int base);

    module_t& song;
    int tonic;
    std::array<int, 7> scale;
};
