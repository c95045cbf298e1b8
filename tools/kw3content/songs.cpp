#include "songs.h"

#include <fstream>
#include <stdexcept>

#include "composer.h"
#include "synth.h"
#include "trackerformats.h"

namespace {

const std::array<int, 7> MINOR = {0, 2, 3, 5, 7, 8, 10};
const std::array<int, 7> MAJOR = {0, 2, 4, 5, 7, 9, 11};
constexpr int DRUM_NOTE = NOTE_BASE + 12;

// The show's main theme: A minor, driving, eight channels.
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
    random_c rng(1);
    std::vector<int> tuneA = composer_c::Motif(rng, 16), tuneB = composer_c::Motif(rng, 16);
    const char* rhythmA = "x..x..x.x...x.x.";
    const char* rhythmB = "x...x.x.x..x..-.";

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
    auto tune = [&](int p, const int* chords, const std::vector<int>& t, const char* rhythm) {
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar) {
            if (bar == 2) at = 0;  // the second half answers the first over new chords
            at += k.Tune(p, bar, C_LEAD, LEAD, chords[bar], 1, rhythm, t, at, 44);
        }
    };

    int intro = k.AddPattern();
    harmony(intro, verse, false);
    for (int bar = 0; bar < 4; ++bar) k.Hits(intro, bar, C_HAT, HAT, DRUM_NOTE, "o...o...o...o.o.");
    k.At(intro, 0, 0, C_KICK) = {DRUM_NOTE, KICK, 64, FX_TEMPO, 125};

    int groove1 = k.AddPattern();
    harmony(groove1, verse, true);
    for (int bar = 0; bar < 4; ++bar) groove(groove1, bar, bar == 3);

    int verse1 = k.AddPattern();
    harmony(verse1, verse, true);
    for (int bar = 0; bar < 4; ++bar) groove(verse1, bar, false);
    tune(verse1, verse, tuneA, rhythmA);

    int bridge1 = k.AddPattern();
    harmony(bridge1, bridge, true);
    for (int bar = 0; bar < 4; ++bar) groove(bridge1, bar, bar == 3);
    tune(bridge1, bridge, tuneB, rhythmB);

    int breakdown = k.AddPattern();
    harmony(breakdown, bridge, false);
    for (int bar = 0; bar < 4; ++bar) {
        k.Bass(breakdown, bar, C_BASS, BASS, bridge[bar], -1, "r.......r.......", 50);
        k.Tune(breakdown, bar, C_LEAD, SAW, bridge[bar], 1, "xxxxxxxxxxxxxxxx",
               {0, 2, 4, 7, 4, 2, 0, 2}, 0, 30);
    }

    int verse2 = k.AddPattern();
    harmony(verse2, verse, true);
    for (int bar = 0; bar < 4; ++bar) groove(verse2, bar, bar == 3);
    tune(verse2, verse, tuneA, rhythmB);
    m.orders = {intro, groove1, verse1, bridge1, groove1, verse2, breakdown, verse1, bridge1};
    return m;
}

// A calmer piece: D major, slow, bells over a soft pad.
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
    random_c rng(2);
    std::vector<int> tune = composer_c::Motif(rng, 12);
    auto bed = [&](int p, const int* chords, bool bass) {
        for (int bar = 0; bar < 4; ++bar) {
            k.Chord(p, bar, C_PAD, 3, PAD, chords[bar], -1, "x.......o.......", 40);
            if (bass) k.Bass(p, bar, C_BASS, BASS, chords[bar], -1, "r.......f...r...", 44);
        }
    };
    auto bells = [&](int p, const int* chords, const char* rhythm) {
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar) {
            k.Tune(p, bar, C_BELL, BELL, chords[bar], 1, rhythm, tune, at, 40);
            // The echo: the same line three steps later and quieter.
            std::string late = std::string("...") + std::string(rhythm).substr(0, 13);
            at += k.Tune(p, bar, C_ECHO, BELL, chords[bar], 1, late, tune, at, 18);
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
    bells(p2, a, "x..x..x...x.....");
    for (int bar = 0; bar < 4; ++bar) {
        k.Hits(p2, bar, C_KICK, KICK, DRUM_NOTE, "x.......x.......");
        k.Hits(p2, bar, C_HAT, HAT, DRUM_NOTE, "..o...o...o...o.");
    }
    int p3 = k.AddPattern();
    bed(p3, b, true);
    bells(p3, b, "x...x.x.x...x...");
    for (int bar = 0; bar < 4; ++bar) {
        k.Hits(p3, bar, C_KICK, KICK, DRUM_NOTE, "x.......x.....o.");
        k.Hits(p3, bar, C_HAT, HAT, DRUM_NOTE, "..o...o...o...oo");
    }
    m.orders = {p0, p1, p2, p3, p2, p1, p3, p2};
    return m;
}

// The credits song: four channels in the old style, chords as arpeggios.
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
    auto drums = [&](int p, int bar, bool fill) {
        // One channel for the whole kit: the kick, snare and hat take turns.
        k.Hits(p, bar, C_DRUMS, HAT, DRUM_NOTE, "..o...o...o...o.");
        k.Hits(p, bar, C_DRUMS, KICK, DRUM_NOTE, "X.......X.x.....");
        k.Hits(p, bar, C_DRUMS, SNARE, DRUM_NOTE, fill ? "....X.......XxXx" : "....X.......X...");
    };
    auto part = [&](const int* chords, const std::vector<int>* tune, bool drumsOn) {
        int p = k.AddPattern();
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar) {
            if (drumsOn) drums(p, bar, bar == 3);
            k.Bass(p, bar, C_BASS, BASS, chords[bar], -1, "r.r.o.r.r.r.o.f.", 56);
            k.Arpeggio(p, bar, C_ARP, SAW, chords[bar], 0, "x.......x.......", 30);
            if (tune) {
                if (bar == 2) at = 0;
                at +=
                    k.Tune(p, bar, C_LEAD, LEAD, chords[bar], 0, "x.x.x..xx.x.x...", *tune, at, 46);
            }
        }
        return p;
    };
    int intro = part(a, nullptr, false);
    int groove = part(a, nullptr, true);
    int v1 = part(a, &tuneA, true);
    int v2 = part(b, &tuneB, true);
    m.orders = {intro, groove, v1, v2, v1, v2, groove, v2};
    return m;
}

// House: F minor, four to the floor, sixteen channels.
module_t House() {
    module_t m;
    m.title = "kw3 - mountain house";
    m.channels = 16;
    m.speed = 6;
    m.tempo = 124;
    m.samples = {synth::Kick(1.0),  synth::Clap(),     synth::HiHat(false), synth::HiHat(true),
                 synth::Bass(0.9),  synth::Pluck(0.0), synth::Pad(0.5),     synth::SawLead(),
                 synth::Pluck(1.0), synth::Snare()};
    enum { KICK = 1, CLAP, HAT, OHAT, BASS, PIANO, PAD, SAW, BELL, SNARE };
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

    auto beat = [&](int p, int bar, bool clap, bool hats) {
        k.Hits(p, bar, C_KICK, KICK, DRUM_NOTE, "X...X...X...X...");
        if (clap) k.Hits(p, bar, C_CLAP, CLAP, DRUM_NOTE, "....x.......x...");
        if (hats) {
            k.Hits(p, bar, C_HAT, HAT, DRUM_NOTE, "x.o.x.o.x.o.x.oo");
            k.Hits(p, bar, C_OHAT, OHAT, DRUM_NOTE, "..x...x...x...x.");
            k.Hits(p, bar, C_SHAKER, HAT, DRUM_NOTE + 5, ".o.o.o.o.o.o.o.o");
        }
    };
    auto bassline = [&](int p, const int* chords) {
        for (int bar = 0; bar < 4; ++bar)
            k.Bass(p, bar, C_BASS, BASS, chords[bar], -1, "..r-..r-..o-.rr-", 60);
    };
    auto stabs = [&](int p, const int* chords) {
        for (int bar = 0; bar < 4; ++bar)
            k.Chord(p, bar, C_PIANO, 3, PIANO, chords[bar], 1, "..x..x....x..x..", 40);
    };
    auto pads = [&](int p, const int* chords) {
        for (int bar = 0; bar < 4; ++bar)
            k.Chord(p, bar, C_PAD, 3, PAD, chords[bar], 0, "x.............-.", 34);
    };
    auto lead = [&](int p, const int* chords) {
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar)
            at += k.Tune(p, bar, C_LEAD, SAW, chords[bar], 1, "x..x..x.....x.-.", hook, at, 38);
    };
    auto bells = [&](int p, const int* chords) {
        size_t at = 0;
        for (int bar = 0; bar < 4; ++bar)
            at +=
                k.Tune(p, bar, C_BELL, BELL, chords[bar], 2, "x.x...x.x.x.....", bellLine, at, 30);
    };

    int p0 = k.AddPattern();
    for (int bar = 0; bar < 4; ++bar) beat(p0, bar, false, true);
    int p1 = k.AddPattern();
    for (int bar = 0; bar < 4; ++bar) beat(p1, bar, true, true);
    bassline(p1, a);
    int p2 = k.AddPattern();
    for (int bar = 0; bar < 4; ++bar) beat(p2, bar, true, true);
    bassline(p2, a);
    stabs(p2, a);
    int p3 = k.AddPattern();
    for (int bar = 0; bar < 4; ++bar) beat(p3, bar, true, true);
    bassline(p3, a);
    stabs(p3, a);
    pads(p3, a);
    lead(p3, a);
    int p4 = k.AddPattern();
    pads(p4, b);
    stabs(p4, b);
    bells(p4, b);
    k.Hits(p4, 3, C_SNARE, SNARE, DRUM_NOTE, "x.x.x.x.xxxxXXXX");
    int p5 = k.AddPattern();
    for (int bar = 0; bar < 4; ++bar) beat(p5, bar, true, true);
    bassline(p5, b);
    stabs(p5, b);
    pads(p5, b);
    bells(p5, b);
    lead(p5, b);
    m.orders = {p0, p1, p2, p3, p4, p5, p3, p5, p2};
    return m;
}

}  // namespace

const song_t songTable[4] = {
    {"!QLM-REP.S3M", SONG_S3M, MainTheme},
    {"BONUS1.S3M", SONG_S3M, Calm},
    {"4.MOD", SONG_MOD, Credits},
    {"MGHOUSE.XM", SONG_XM, House},
};

void WriteModule(const std::string& path, const song_t& song) {
    module_t m = song.compose();
    std::vector<uint8_t> bytes;
    switch (song.format) {
        case SONG_S3M: bytes = EncodeS3M(m); break;
        case SONG_MOD: bytes = EncodeMOD(m); break;
        case SONG_XM: bytes = EncodeXM(m); break;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) throw std::runtime_error("cannot write " + path);
}
