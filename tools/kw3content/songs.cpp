#include "songs.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "composer.h"
#include "synth.h"
#include "trackerformats.h"

namespace {

const std::array<int, 7> MINOR = {0, 2, 3, 5, 7, 8, 10};
const std::array<int, 7> MAJOR = {0, 2, 4, 5, 7, 9, 11};
constexpr int DRUM_NOTE = NOTE_BASE + 12;

int Scaled(int volume, double gain) {
    return std::clamp(static_cast<int>(std::lround(volume * gain)), 0, 64);
}

// A quieter section: every note of the pattern played softer.
void Soften(module_t& m, int pattern, double gain) {
    for (cell_t& c : m.patterns[pattern].cells)
        if (c.volume >= 0) c.volume = Scaled(c.volume, gain);
}

// Every volume of the song scaled by one factor: the four songs are matched in loudness by
// this one number each, measured on the program's own mix by the content tests.
void Level(module_t& m, double gain) {
    for (sample_t& s : m.samples) s.volume = Scaled(s.volume, gain);
    for (size_t p = 0; p < m.patterns.size(); ++p) Soften(m, static_cast<int>(p), gain);
}

// The show's main theme: A minor, driving, eight channels. An intro that builds, verses
// and a bridge, a breakdown without drums that climbs back, a new tune over new chords,
// and the first tune again before the intro closes the circle.
module_t MainTheme() {
    module_t m;
    m.title = "kw3 - the hall";
    m.channels = 8;
    m.speed = 6;
    m.tempo = 125;
    m.panning = {128, 150, 90, 128, 170, 60, 200, 110};
    m.samples = {synth::Kick(1.0), synth::Snare(),      synth::HiHat(false), synth::HiHat(true),
                 synth::Bass(0.6), synth::SquareLead(), synth::Pad(0.3),     synth::SawLead()};
    enum { KICK = 1, SNARE, HAT, OHAT, BASS, LEAD, PAD, SAW };
    enum { C_KICK, C_SNARE, C_HAT, C_BASS, C_LEAD, C_PAD };
    composer_c k(m, 45, MINOR);
    const int verse[4] = {0, 5, 2, 6};   // Am F C G
    const int bridge[4] = {3, 0, 5, 4};  // Dm Am F Em
    const int turn[4] = {5, 6, 3, 4};    // F G Dm Em
    random_c rng(1);
    std::vector<int> tuneA = composer_c::Motif(rng, 16), tuneB = composer_c::Motif(rng, 16);
    std::vector<int> tuneC = composer_c::Motif(rng, 12);
    const char* rhythmA = "x..x..x.x...x.x.";
    const char* rhythmB = "x...x.x.x..x..-.";
    const char* rhythmC = "x.x.x...x.x.x.x.";

    auto groove = [&](int p, int bar, bool fill) {
        k.Hits(p, bar, C_KICK, KICK, DRUM_NOTE, "X.....x.X.....x.");
        k.Hits(p, bar, C_SNARE, SNARE, DRUM_NOTE, fill ? "....X.......XxXX" : "....X.......X...");
        k.Hits(p, bar, C_HAT, HAT, DRUM_NOTE, "x.o.x.o.x.o.x.oo");
        if (!fill) k.Hits(p, bar, C_HAT, OHAT, DRUM_NOTE, "..............o.");
    };
    auto harmony = [&](int p, const int* chords, bool bass) {
        for (int bar = 0; bar < 4; ++bar) {
            k.Chord(p, bar, C_PAD, 3, PAD, chords[bar], 0, "x...............", 36);
            if (bass) k.Bass(p, bar, C_BASS, BASS, chords[bar], -1, "r..r..o.r..r.fo.", 60);
        }
    };
    auto tune = [&](int p, const int* chords, const std::vector<int>& t, const char* rhythm,
                    int instrument, int volume) {
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar) {
            if (bar == 2) at = 0;  // the second half answers the first over new chords
            at += k.Tune(p, bar, C_LEAD, instrument, chords[bar], 1, rhythm, t, at, volume);
        }
    };
    auto section = [&](const int* chords, const std::vector<int>* t, const char* rhythm,
                       int instrument) {
        int p = k.AddPattern();
        harmony(p, chords, true);
        for (int bar = 0; bar < 4; ++bar) groove(p, bar, bar == 3);
        if (t) tune(p, chords, *t, rhythm, instrument, instrument == SAW ? 34 : 44);
        return p;
    };

    int intro = k.AddPattern();
    harmony(intro, verse, false);
    for (int bar = 0; bar < 4; ++bar) k.Hits(intro, bar, C_HAT, HAT, DRUM_NOTE, "o...o...o...o.o.");
    k.At(intro, 0, 0, C_KICK) = {DRUM_NOTE, KICK, 64, FX_TEMPO, 125};
    int rise = k.AddPattern();
    harmony(rise, verse, true);
    for (int bar = 0; bar < 4; ++bar) {
        k.Hits(rise, bar, C_KICK, KICK, DRUM_NOTE, bar < 2 ? "x......." : "x.......x.......");
        k.Hits(rise, bar, C_HAT, HAT, DRUM_NOTE, "o.o.o.o.o.o.o.o.");
    }
    k.Hits(rise, 3, C_SNARE, SNARE, DRUM_NOTE, "........o.x.xXXX");
    int groove1 = section(verse, nullptr, nullptr, 0);
    int verse1 = section(verse, &tuneA, rhythmA, LEAD);
    int verse1b = section(verse, &tuneA, rhythmB, SAW);
    int bridge1 = section(bridge, &tuneB, rhythmB, LEAD);
    int bridge2 = section(bridge, &tuneB, rhythmA, SAW);
    int verse3 = section(turn, &tuneC, rhythmC, LEAD);

    int breakdown = k.AddPattern();
    harmony(breakdown, bridge, false);
    for (int bar = 0; bar < 4; ++bar) {
        k.Bass(breakdown, bar, C_BASS, BASS, bridge[bar], -1, "r.......r.......", 50);
        k.Tune(breakdown, bar, C_LEAD, SAW, bridge[bar], 1, "xxxxxxxxxxxxxxxx",
               {0, 2, 4, 7, 4, 2, 0, 2}, 0, 30);
    }
    int climb = k.AddPattern();
    harmony(climb, turn, true);
    for (int bar = 0; bar < 4; ++bar) {
        k.Tune(climb, bar, C_LEAD, SAW, turn[bar], 1, "xxxxxxxxxxxxxxxx", {0, 2, 4, 7, 9, 7, 4, 2},
               0, 30);
        k.Hits(climb, bar, C_KICK, KICK, DRUM_NOTE, "x...x...x...x...");
    }
    k.Hits(climb, 3, C_SNARE, SNARE, DRUM_NOTE, "x.x.x.x.xxxxXXXX");

    int outro = k.AddPattern();
    harmony(outro, verse, true);
    for (int bar = 0; bar < 4; ++bar) {
        k.Hits(outro, bar, C_HAT, HAT, DRUM_NOTE, "o...o...o...o...");
        k.Tune(outro, bar, C_LEAD, LEAD, verse[bar], 1, "x.......x.......", tuneA, bar * 2, 30);
    }
    Soften(m, intro, 0.6);
    Soften(m, breakdown, 0.7);
    Soften(m, outro, 0.7);
    m.orders = {intro,   rise,    groove1,   verse1, verse1b, bridge1, groove1,
                verse1,  bridge1, breakdown, climb,  verse3,  verse3,  bridge2,
                groove1, verse1b, bridge1,   verse1, bridge2, outro,   intro};
    return m;
}

// A calmer piece: D major, slow, bells over a soft pad. A quiet opening, the tune with its
// echo, a pause on the pad alone, a second tune in a higher place, and the first one home.
module_t Calm() {
    module_t m;
    m.title = "kw3 - snow light";
    m.channels = 8;
    m.speed = 6;
    m.tempo = 92;
    m.panning = {128, 170, 128, 90, 190, 60, 128, 200};
    m.samples = {synth::Kick(0.4), synth::HiHat(false), synth::Bass(0.1), synth::Pluck(1.0),
                 synth::Pad(0.8)};
    enum { KICK = 1, HAT, BASS, BELL, PAD };
    enum { C_KICK, C_HAT, C_BASS, C_BELL, C_ECHO, C_PAD };
    composer_c k(m, 50, MAJOR);
    const int a[4] = {0, 5, 3, 4};  // D Bm G A
    const int b[4] = {3, 4, 2, 5};  // G A F#m Bm
    const int c[4] = {5, 3, 0, 4};  // Bm G D A
    random_c rng(2);
    std::vector<int> tune = composer_c::Motif(rng, 12);
    std::vector<int> second = composer_c::Motif(rng, 10);
    auto bed = [&](int p, const int* chords, bool bass) {
        for (int bar = 0; bar < 4; ++bar) {
            k.Chord(p, bar, C_PAD, 3, PAD, chords[bar], -1, "x.......o.......", 40);
            if (bass) k.Bass(p, bar, C_BASS, BASS, chords[bar], -1, "r.......f...r...", 44);
        }
    };
    auto bells = [&](int p, const int* chords, const char* rhythm, const std::vector<int>& t,
                     int octave) {
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar) {
            k.Tune(p, bar, C_BELL, BELL, chords[bar], octave, rhythm, t, at, 40);
            // The echo: the same line three steps later and quieter.
            std::string late = std::string("...") + std::string(rhythm).substr(0, 13);
            at += k.Tune(p, bar, C_ECHO, BELL, chords[bar], octave, late, t, at, 18);
        }
    };
    auto beat = [&](int p, bool busy) {
        for (int bar = 0; bar < 4; ++bar) {
            k.Hits(p, bar, C_KICK, KICK, DRUM_NOTE, busy ? "x.......x.....o." : "x.......x.......");
            k.Hits(p, bar, C_HAT, HAT, DRUM_NOTE, busy ? "..o...o...o...oo" : "..o...o...o...o.");
        }
    };
    int p0 = k.AddPattern();
    bed(p0, a, false);
    int p1 = k.AddPattern();
    bed(p1, a, true);
    for (int bar = 0; bar < 4; ++bar)
        k.Tune(p1, bar, C_BELL, BELL, a[bar], 0, "x...x...x...x...", {0, 2, 4, 2}, 0, 30);
    int p2 = k.AddPattern();
    bed(p2, a, true);
    bells(p2, a, "x..x..x...x.....", tune, 1);
    beat(p2, false);
    int p3 = k.AddPattern();
    bed(p3, b, true);
    bells(p3, b, "x...x.x.x...x...", tune, 1);
    beat(p3, true);
    // The pause: the pad alone with a single high bell now and then.
    int p4 = k.AddPattern();
    bed(p4, c, false);
    for (int bar = 0; bar < 4; ++bar)
        k.Tune(p4, bar, C_BELL, BELL, c[bar], 2, bar % 2 ? "........x......." : "x.......", {4, 2},
               bar, 24);
    int p5 = k.AddPattern();
    bed(p5, c, true);
    bells(p5, c, "x.x.x...x.x.x...", second, 1);
    beat(p5, false);
    int p6 = k.AddPattern();
    bed(p6, b, true);
    bells(p6, b, "x.x...x.x.x.....", second, 2);
    beat(p6, true);
    Soften(m, p0, 0.6);
    Soften(m, p4, 0.6);
    m.orders = {p0, p1, p2, p3, p2, p3, p4, p5, p6, p5, p6, p4, p2, p3, p1};
    return m;
}

// The credits song: four channels in the old style, chords as arpeggios. Verses and their
// answers, a break of arpeggio and bass alone, then new tunes over the same chords.
module_t Credits() {
    module_t m;
    m.title = "kw3 credits";
    m.channels = 4;
    m.samples = {synth::Kick(0.9), synth::Snare(),      synth::HiHat(false),
                 synth::Bass(0.5), synth::SquareLead(), synth::SawLead()};
    enum { KICK = 1, SNARE, HAT, BASS, LEAD, SAW };
    enum { C_DRUMS, C_BASS, C_LEAD, C_ARP };
    composer_c k(m, 48, MAJOR);
    const int a[4] = {0, 5, 3, 4};  // C Am F G
    const int b[4] = {1, 4, 0, 5};  // Dm G C Am
    random_c rng(3);
    std::vector<int> tuneA = composer_c::Motif(rng, 16), tuneB = composer_c::Motif(rng, 16);
    std::vector<int> tuneC = composer_c::Motif(rng, 16);
    // Every line stays inside ProTracker's three octaves; the saw's new tune lies lower.
    for (int& d : tuneA) d = std::min(d, 7);
    for (int& d : tuneB) d = std::min(d, 7);
    for (int& d : tuneC) d = std::min(d, 5);
    enum drums_t { NO_DRUMS, HALF_TIME, FULL };
    auto drums = [&](int p, int bar, drums_t d, bool fill) {
        // One channel for the whole kit: the kick, snare and hat take turns.
        if (d == HALF_TIME) {
            k.Hits(p, bar, C_DRUMS, KICK, DRUM_NOTE, "X...............");
            k.Hits(p, bar, C_DRUMS, SNARE, DRUM_NOTE,
                   fill ? "........X...XxXx" : "........X.......");
            return;
        }
        k.Hits(p, bar, C_DRUMS, HAT, DRUM_NOTE, "..o...o...o...o.");
        k.Hits(p, bar, C_DRUMS, KICK, DRUM_NOTE, "X.......X.x.....");
        k.Hits(p, bar, C_DRUMS, SNARE, DRUM_NOTE, fill ? "....X.......XxXx" : "....X.......X...");
    };
    auto part = [&](const int* chords, const std::vector<int>* tune, const char* rhythm, int lead,
                    drums_t d, const char* bass) {
        int p = k.AddPattern();
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar) {
            if (d != NO_DRUMS) drums(p, bar, d, bar == 3);
            k.Bass(p, bar, C_BASS, BASS, chords[bar], -1, bass, 56);
            k.Arpeggio(p, bar, C_ARP, SAW, chords[bar], 0, "x.......x.......", 30);
            if (tune) {
                if (bar == 2) at = 0;
                at += k.Tune(p, bar, C_LEAD, lead, chords[bar], 0, rhythm, *tune, at,
                             lead == SAW ? 38 : 46);
            }
        }
        return p;
    };
    const char* walk = "r.r.o.r.r.r.o.f.";
    const char* still = "r.......f.......";
    const char* lilt = "x.x.x..xx.x.x...";
    int intro = part(a, nullptr, nullptr, 0, NO_DRUMS, still);
    int groove = part(a, nullptr, nullptr, 0, FULL, walk);
    int v1 = part(a, &tuneA, lilt, LEAD, FULL, walk);
    int v2 = part(b, &tuneB, lilt, LEAD, FULL, walk);
    int pause = part(b, nullptr, nullptr, 0, NO_DRUMS, still);
    int lift = part(b, &tuneB, "x.......x...x...", LEAD, HALF_TIME, still);
    int v3 = part(a, &tuneC, "x...x.x.x...x.x.", SAW, FULL, walk);
    int v4 = part(b, &tuneC, "x.x...x.x.x.x...", SAW, FULL, walk);
    Soften(m, intro, 0.5);
    Soften(m, pause, 0.55);
    Soften(m, lift, 0.75);
    m.orders = {intro, groove, v1, v2, v1,    v2, pause, lift, v3, v4,
                v3,    v4,     v1, v2, pause, v3, v4,    v1,   v2, groove};
    return m;
}

// House: F minor, four to the floor, sixteen channels. It builds up part by part, breaks
// down to pads and bells, builds again with a snare roll, and brings a second hook.
module_t House() {
    module_t m;
    m.title = "kw3 - mountain house";
    m.channels = 16;
    m.speed = 6;
    m.tempo = 124;
    m.samples = {synth::Kick(1.0),  synth::Clap(),     synth::HiHat(false), synth::HiHat(true),
                 synth::Bass(0.9),  synth::Pluck(0.0), synth::Pad(0.5),     synth::SawLead(),
                 synth::Pluck(1.0), synth::Snare(),    synth::HiHat(false), synth::Pad(0.5),
                 synth::Pad(0.5)};
    enum { KICK = 1, CLAP, HAT, OHAT, BASS, PIANO, PAD, SAW, BELL, SNARE, SHAKER, PAD_L, PAD_R };
    // The XM pans by instrument: the drums near the middle, the parts around them, the
    // pad's three voices spread across.
    const int pans[] = {128, 150, 96, 168, 128, 84, 128, 176, 200, 112, 56, 64, 192};
    for (size_t i = 0; i < m.samples.size(); ++i) m.samples[i].panning = pans[i];
    enum {
        C_KICK,
        C_CLAP,
        C_HAT,
        C_OHAT,
        C_BASS,
        C_PIANO,
        C_PAD = 8,
        C_LEAD = 11,
        C_BELL,
        C_SNARE,
        C_SHAKER
    };
    composer_c k(m, 41, MINOR);
    const int a[4] = {0, 5, 2, 6};  // Fm Db Ab Eb
    const int b[4] = {3, 0, 5, 4};  // Bbm Fm Db Cm
    random_c rng(4);
    std::vector<int> hook = composer_c::Motif(rng, 8), bellLine = composer_c::Motif(rng, 12);
    std::vector<int> hook2 = composer_c::Motif(rng, 12);

    auto beat = [&](int p, int bar, bool clap, bool hats) {
        k.Hits(p, bar, C_KICK, KICK, DRUM_NOTE, "X...X...X...X...");
        if (clap) k.Hits(p, bar, C_CLAP, CLAP, DRUM_NOTE, "....x.......x...");
        if (hats) {
            k.Hits(p, bar, C_HAT, HAT, DRUM_NOTE, "x.o.x.o.x.o.x.oo");
            k.Hits(p, bar, C_OHAT, OHAT, DRUM_NOTE, "..x...x...x...x.");
            k.Hits(p, bar, C_SHAKER, SHAKER, DRUM_NOTE + 5, ".o.o.o.o.o.o.o.o");
        }
    };
    auto beats = [&](int p, bool clap, bool hats) {
        for (int bar = 0; bar < 4; ++bar) beat(p, bar, clap, hats);
    };
    auto bassline = [&](int p, const int* chords, const char* steps) {
        for (int bar = 0; bar < 4; ++bar) k.Bass(p, bar, C_BASS, BASS, chords[bar], -1, steps, 60);
    };
    auto stabs = [&](int p, const int* chords) {
        for (int bar = 0; bar < 4; ++bar)
            k.Chord(p, bar, C_PIANO, 3, PIANO, chords[bar], 1, "..x..x....x..x..", 40);
    };
    auto pads = [&](int p, const int* chords) {
        const int voices[3] = {PAD_L, PAD, PAD_R};
        for (int bar = 0; bar < 4; ++bar)
            for (int v = 0; v < 3; ++v)
                k.Chord(p, bar, C_PAD + v, 1, voices[v], chords[bar] + 2 * v, 0, "x.............-.",
                        34);
    };
    auto lead = [&](int p, const int* chords, const std::vector<int>& line, const char* rhythm) {
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar)
            at += k.Tune(p, bar, C_LEAD, SAW, chords[bar], 1, rhythm, line, at, 38);
    };
    auto bells = [&](int p, const int* chords) {
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar)
            at +=
                k.Tune(p, bar, C_BELL, BELL, chords[bar], 2, "x.x...x.x.x.....", bellLine, at, 30);
    };
    const char* pump = "..r-..r-..o-.rr-";
    const char* roll = "r.r-..o-.r.r..f-";

    int p0 = k.AddPattern();
    beats(p0, false, true);
    int p1 = k.AddPattern();
    beats(p1, true, true);
    bassline(p1, a, pump);
    int p2 = k.AddPattern();
    beats(p2, true, true);
    bassline(p2, a, pump);
    stabs(p2, a);
    int p3 = k.AddPattern();
    beats(p3, true, true);
    bassline(p3, a, pump);
    stabs(p3, a);
    pads(p3, a);
    lead(p3, a, hook, "x..x..x.....x.-.");
    int p4 = k.AddPattern();
    pads(p4, b);
    stabs(p4, b);
    bells(p4, b);
    k.Hits(p4, 3, C_SNARE, SNARE, DRUM_NOTE, "x.x.x.x.xxxxXXXX");
    int p5 = k.AddPattern();
    beats(p5, true, true);
    bassline(p5, b, pump);
    stabs(p5, b);
    pads(p5, b);
    bells(p5, b);
    lead(p5, b, hook, "x..x..x.....x.-.");
    // The second hook, over a busier bass.
    int p6 = k.AddPattern();
    beats(p6, true, true);
    bassline(p6, a, roll);
    pads(p6, a);
    lead(p6, a, hook2, "x.x..x.x..x.x...");
    // The breakdown: pads and the bells alone, then the kick comes back under a snare roll.
    int p7 = k.AddPattern();
    pads(p7, a);
    bells(p7, a);
    int p8 = k.AddPattern();
    pads(p8, b);
    for (int bar = 0; bar < 4; ++bar) k.Hits(p8, bar, C_KICK, KICK, DRUM_NOTE, "X...X...X...X...");
    for (int bar = 0; bar < 4; ++bar)
        k.Hits(p8, bar, C_SNARE, SNARE, DRUM_NOTE,
               bar < 2 ? "o.......o......." : (bar == 2 ? "o...o...o...o..." : "o.o.x.x.xxxxXXXX"));
    m.orders = {p0, p1, p2, p3, p4, p5, p3, p6, p7, p8, p5, p6, p3, p2, p7, p8, p5, p6, p1, p0};
    return m;
}

}  // namespace

// The levels put every song at about -16.5 LUFS in the kit's mix, with the peaks of the
// loudest-peaking one (the XM) still 2 dB below full scale; the content tests measure both.
const song_t songTable[4] = {
    {"!QLM-REP.S3M", SONG_S3M, MainTheme, 0.678},
    {"BONUS1.S3M", SONG_S3M, Calm, 0.944},
    {"4.MOD", SONG_MOD, Credits, 0.543},
    {"MGHOUSE.XM", SONG_XM, House, 0.798},
};

void WriteModule(const std::string& path, const song_t& song) {
    module_t m = song.compose();
    Level(m, song.level);
    std::vector<uint8_t> bytes;
    switch (song.format) {
        case SONG_S3M: bytes = EncodeS3M(m); break;
        case SONG_MOD: bytes = EncodeMOD(m); break;
        case SONG_XM: bytes = EncodeXM(m); break;
        case SONG_IT: bytes = EncodeIT(m); break;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) throw std::runtime_error("cannot write " + path);
}
