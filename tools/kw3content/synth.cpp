/*
 * Builds the songs' instruments as arrays of doubles and turns each into a sample_t of signed
 * 8-bit values. Pitched tones are summed from sine harmonics, mostly one cycle at a time through
 * AddCycle, while drums are computed value by value from a decaying oscillator, filtered noise or
 * both. Each instrument hands its wave to Finish, which sets the level, loop and volume. No state
 * is kept between calls, and each noise generator is seeded inside the function that uses it.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fmath.h"
#include "random.h"

namespace synth {

namespace {

constexpr double DRUM_RATE = 2.0 * SAMPLE_RATE_BASE;

// Scales the wave so that its largest swing becomes 120, whatever gain the caller used; loudness
// between instruments therefore rests on volume. The tiny starting peak keeps a silent wave from
// dividing by zero. The loop is counted in samples, and a length of 0 means none.
sample_t Finish(const char* name, std::vector<double> wave, int loopStart, int loopLength,
                int volume) {
    double peak = 1e-9;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    sample_t s;
    s.name = name;
    s.volume = volume;
    s.loopStart = loopStart;
    s.loopLength = loopLength;
    for (double v : wave) s.data.push_back(static_cast<int8_t>(std::floor(v / peak * 120.0 + 0.5)));
    return s;
}

// One cycle of `period` samples with harmonic h weighted by amp(h).
template <typename F>
void AddCycle(std::vector<double>& out, int period, int harmonics, F amp) {
    for (int i = 0; i < period; ++i) {
        double x = 0;
        // Harmonics stop below half the period, since higher ones would alias: 32 samples carry at
        // most 15. Each sine starts at zero, so cycles of different timbre still join there.
        for (int h = 1; h <= harmonics && h < period / 2; ++h)
            x += amp(h) * fm::Sin(fm::TAU * h * i / period);
        out.push_back(x);
    }
}

}  // namespace

sample_t Kick(double punch) {
    std::vector<double> w;
    double phase = 0;
    int n = static_cast<int>(DRUM_RATE * 0.32);
    for (int i = 0; i < n; ++i) {
        double t = i / DRUM_RATE;
        // With punch 1 the pitch falls from 48 + 120 + 30 = 198 Hz towards 48 Hz.
        double f = 48 + 120 * fm::Exp(-t * 28) * punch + 30 * fm::Exp(-t * 8);
        // The phase is accumulated because the frequency changes with each sample; multiplying f
        // by t would bend the sweep.
        phase += fm::TAU * f / DRUM_RATE;
        double v = fm::Sin(phase) * fm::Exp(-t * 6.5);
        if (i < 40) v += (1 - i / 40.0) * 0.5 * punch;  // the beater's click
        // Soft clipping: the result approaches 1 but never reaches it, which thickens the loud
        // start.
        w.push_back(v * 1.6 / (1 + std::fabs(v * 1.6)));
    }
    return Finish("kick", w, 0, 0, 64);
}

sample_t Snare() {
    std::vector<double> w;
    random_c rng(101);
    double lp = 0, phase = 0;
    int n = static_cast<int>(DRUM_RATE * 0.24);
    for (int i = 0; i < n; ++i) {
        double t = i / DRUM_RATE;
        // A one-pole low-pass: lp moves 0.6 of the way to each new noise value. The noise decays
        // more slowly than the tone below, so it forms the tail.
        lp += (rng.Range(-1, 1) - lp) * 0.6;
        phase += fm::TAU * (190 - 30 * t) / DRUM_RATE;
        w.push_back(lp * fm::Exp(-t * 15) * 0.8 + fm::Sin(phase) * fm::Exp(-t * 28) * 0.6);
    }
    return Finish("snare", w, 0, 0, 56);
}

sample_t Clap() {
    std::vector<double> w;
    random_c rng(202);
    double a = 0, b = 0;
    int n = static_cast<int>(DRUM_RATE * 0.22);
    for (int i = 0; i < n; ++i) {
        double t = i / DRUM_RATE;
        // Three quick hands, then the room.
        double env = 0;
        for (int k = 0; k < 3; ++k) {
            double tk = t - k * 0.011;
            if (tk >= 0) env = std::max(env, fm::Exp(-tk * 90));
        }
        // The room starts with the third hand at 22 ms, at 0.6 of its level, and takes over about
        // 7 ms later because it decays more slowly. Taking the maximum instead of a sum keeps env
        // within 1.
        env = std::max(env, t > 0.022 ? 0.6 * fm::Exp(-(t - 0.022) * 18) : 0.0);
        double x = rng.Range(-1, 1);
        a += (x - a) * 0.45;  // band-pass: low-pass, then take away a slower low-pass
        b += (a - b) * 0.08;
        w.push_back((a - b) * env);
    }
    return Finish("clap", w, 0, 0, 52);
}

sample_t HiHat(bool open) {
    std::vector<double> w;
    random_c rng(open ? 404 : 303);
    double previous = 0;
    int n = static_cast<int>(DRUM_RATE * (open ? 0.28 : 0.05));
    for (int i = 0; i < n; ++i) {
        double t = i / DRUM_RATE;
        double x = rng.Range(-1, 1);
        // The difference of neighbouring noise values is a simple high-pass. It can reach 2 in
        // size, which Finish scales back.
        double high = x - previous;
        previous = x;
        w.push_back(high * fm::Exp(-t * (open ? 11 : 70)));
    }
    return Finish(open ? "open hat" : "closed hat", w, 0, 0, open ? 36 : 40);
}

sample_t Bass(double bright) {
    std::vector<double> w;
    const int period = 64, cycles = 36;
    for (int k = 0; k < cycles; ++k) {
        // The filter closes over the first cycles; the last cycle is the sustained tone.
        double t = std::min(1.0, k / 24.0);
        double cutoff = fm::Mix(4 + 14 * bright, 2.5 + 2 * bright, t);
        double level = fm::Mix(1.0, 0.7, t);
        AddCycle(w, period, 24,
                 [&](int h) { return level / h * fm::Exp(-h / cutoff) * (h % 2 ? 1.0 : 0.7); });
    }
    // From cycle 24 on t stays at 1, so the last cycles are identical. Looping the final one, 64
    // samples from 35 * 64 = 2240, therefore continues the tone without a jump.
    return Finish("bass", w, (cycles - 1) * period, period, 64);
}

sample_t SquareLead() {
    std::vector<double> w;
    const int period = 32, cycles = 64;
    for (int k = 0; k < cycles; ++k) {
        // The width goes from 0.5 at k = 0 to 0.32 at k = 32 and back. Cycle 64 would equal cycle
        // 0, so the whole 2048 samples loop smoothly.
        double duty = 0.5 - 0.18 * (0.5 - 0.5 * fm::Cos(fm::TAU * k / cycles));
        AddCycle(w, period, 15,
                 [&](int h) { return fm::Sin(fm::PI * h * duty) / h * fm::Exp(-h / 12.0); });
    }
    return Finish("square lead", w, 0, period * cycles, 48);
}

sample_t SawLead() {
    std::vector<double> w;
    AddCycle(w, 32, 15, [](int h) { return 1.0 / h * fm::Exp(-h / 9.0); });
    std::vector<double> loop;
    for (int k = 0; k < 8; ++k) loop.insert(loop.end(), w.begin(), w.end());
    return Finish("saw lead", loop, 0, static_cast<int>(loop.size()), 44);
}

sample_t Pad(double softness) {
    // Over 4096 samples the three voices make 128, 127 and 129 cycles: whole numbers, so
    // the loop is seamless and the beating between them is the chorus.
    const int length = 4096;
    const int voices[3] = {128, 127, 129};
    std::vector<double> w(length, 0.0);
    for (int v = 0; v < 3; ++v)
        for (int h = 1; h <= 12; ++h) {
            // Softness 0 gives the 1/h of a saw, softness 1 a much duller 1/h² with a lower
            // cutoff. The highest partial makes 12 * 129 = 1548 cycles, below the 2048 that 4096
            // samples can hold; more harmonics must respect that limit.
            double amp = 1.0 / (h * (1 + softness * (h - 1))) * fm::Exp(-h / (8.0 - 4 * softness));
            double offset = v * 1.7 + h * 0.37;
            for (int i = 0; i < length; ++i)
                w[i] += amp * fm::Sin(fm::TAU * voices[v] * h * i / length + offset);
        }
    sample_t s = Finish("pad", w, 0, length, 40);
    s.envelope.points = {{0, 0}, {10, 64}, {24, 54}, {70, 0}};
    // An index into points: the level holds at {24, 54} until the note is released, then runs down
    // to the last point.
    s.envelope.sustain = 2;
    s.envelope.fadeout = 0x180;
    return s;
}

sample_t Pluck(double bell) {
    std::vector<double> w;
    const int period = 32, cycles = 220;
    for (int k = 0; k < cycles; ++k) {
        double t = k / static_cast<double>(cycles);
        AddCycle(w, period, 12, [&](int h) {
            double partial = bell > 0.5 ? (h == 1 ? 1.0 : (h == 3 ? 0.5 : (h == 5 ? 0.25 : 0.0)))
                                        : 1.0 / (h * h) * (h <= 4 ? 1.6 : 0.5);
            // Higher harmonics die faster, so the tone mellows as it fades. The bell and piano are
            // two fixed recipes: bell only picks a side of 0.5 and does not blend them.
            return partial * fm::Exp(-t * (3 + h * (bell > 0.5 ? 1.5 : 2.5)));
        });
    }
    return Finish(bell > 0.5 ? "bell" : "piano", w, 0, 0, 56);
}

}  // namespace synth
