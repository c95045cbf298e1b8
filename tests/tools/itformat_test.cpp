// The content generator's Impulse Tracker writer, read back by libxmp: the song's cells,
// samples, envelopes and pans arrive as written, and the same song written as S3M reads
// back with the same notes and effects.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/kw3content/trackerformats.h"

namespace {

// Builds 512 signed bytes of a sine with amplitude 100 and a period of 32, so 16 whole waves. Loop
// points that are multiples of 32, such as 64 and 256, therefore join without a step.
sample_t Tone(const std::string& name, int loopStart, int loopLength) {
    sample_t s;
    s.name = name;
    for (int i = 0; i < 512; ++i)
        s.data.push_back(static_cast<int8_t>(std::lround(100 * std::sin(i * 2 * 3.14159265 / 32))));
    s.loopStart = loopStart;
    s.loopLength = loopLength;
    return s;
}

// Three channels, two samples (the second with a sustained envelope), two patterns of
// different lengths, notes, a note-off, volumes and each effect the songs use.
module_t Song() {
    module_t m;
    m.title = "it writer test";
    m.channels = 3;
    m.speed = 5;
    m.tempo = 140;
    m.panning = {0, 128, 255};
    // The second loop runs from 64 for 256 values, so it ends at 320, inside the 512 that Tone
    // makes.
    m.samples = {Tone("plain", 0, 512), Tone("swell", 64, 256)};
    m.samples[1].volume = 40;
    m.samples[1].envelope.points = {{0, 0}, {4, 64}, {20, 32}, {60, 0}};
    // Sustain is an index into the points, not a time: 2 selects {20, 32}.
    m.samples[1].envelope.sustain = 2;
    m.samples[1].envelope.fadeout = 1024;
    m.patterns.emplace_back(3, 64);
    m.patterns.emplace_back(3, 32);
    pattern_t& p = m.patterns[0];
    // A cell lists note, instrument, volume, effect and parameter, and At takes the row before the
    // channel. Instruments count from 1, so 1 is samples[0] and 0 names none.
    p.At(0, 0) = {48, 1, 64, FX_TEMPO, 140};
    p.At(0, 2) = {60, 2, -1, FX_NONE, 0};
    p.At(4, 1) = {NOTE_NONE, 0, 20, FX_VOLSLIDE, 0x02};
    p.At(8, 0) = {55, 1, -1, FX_ARPEGGIO, 0x37};
    p.At(12, 2) = {NOTE_OFF, 0, -1, FX_NONE, 0};
    // Row 63 is the last of this pattern, as row 31 is of the next, so a writer that drops the
    // final row is caught.
    p.At(63, 1) = {36, 1, 10, FX_VIBRATO, 0x44};
    m.patterns[1].At(31, 0) = {71, 2, 64, FX_SPEED, 3};
    m.orders = {0, 1, 0};
    return m;
}

// Owns a libxmp context and the module loaded into it. The info and the events that Event returns
// point into that module, so they must not be used after this object is gone.
struct loaded_t {
    xmp_context ctx = xmp_create_context();
    bool ok = false;
    xmp_module_info info{};
    explicit loaded_t(const std::vector<uint8_t>& bytes) {
        // libxmp returns 0 for success. On failure ok stays false and info.mod stays null, so
        // tests assert ok before they touch the module.
        ok = xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())) == 0;
        if (ok) xmp_get_module_info(ctx, &info);
    }
    ~loaded_t() {
        // Only a successful load leaves a module to release, and that has to happen before its
        // context is freed.
        if (ok) xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
    // A pattern holds only track numbers: index[channel] picks the track in xxt, and the row picks
    // the event in it. Nothing is range-checked, so the row must be below the pattern's row count.
    const xmp_event& Event(int pattern, int row, int channel) const {
        const xmp_module& m = *info.mod;
        return m.xxt[m.xxp[pattern]->index[channel]]->event[row];
    }
};

TEST(ItWriter, LibxmpReadsTheSongAsWritten) {
    const module_t song = Song();
    const std::vector<uint8_t> bytes = EncodeIT(song);
    xmp_test_info test{};
    ASSERT_EQ(xmp_test_module_from_memory(bytes.data(), static_cast<long>(bytes.size()), &test), 0);
    EXPECT_STREQ(test.name, "it writer test");
    EXPECT_NE(std::string(test.type).find("Impulse Tracker"), std::string::npos) << test.type;

    const loaded_t it(bytes);
    ASSERT_TRUE(it.ok);
    const xmp_module& m = *it.info.mod;
    EXPECT_EQ(m.chn, 3);
    EXPECT_EQ(m.spd, 5);
    EXPECT_EQ(m.bpm, 140);
    EXPECT_EQ(m.ins, 2);
    EXPECT_EQ(m.smp, 2);
    ASSERT_EQ(m.pat, 2);
    // Only the first three orders are compared, so a longer list read back also passes.
    ASSERT_GE(m.len, 3);
    EXPECT_EQ(m.xxo[0], 0);
    EXPECT_EQ(m.xxo[1], 1);
    EXPECT_EQ(m.xxo[2], 0);
    EXPECT_EQ(m.xxp[0]->rows, 64);
    EXPECT_EQ(m.xxp[1]->rows, 32);
    // Channel pans: hard left, centre, hard right.
    EXPECT_LT(m.xxc[0].pan, 8);
    // The format stores pan in 0 to 64, about 4 units a step on the 0 to 255 scale, hence the
    // tolerances here and at both ends.
    EXPECT_NEAR(m.xxc[1].pan, 128, 4);
    EXPECT_GT(m.xxc[2].pan, 247);

    // Our note 48 is a sample at its own rate: C-5 in IT, libxmp's note 61 (1-based).
    EXPECT_EQ(it.Event(0, 0, 0).note, 61);
    EXPECT_EQ(it.Event(0, 0, 0).ins, 1);
    // The same shift of 13 holds for each note checked: 60 gives 73, 36 gives 49 and 71 gives 84.
    EXPECT_EQ(it.Event(0, 0, 2).note, 73);
    EXPECT_EQ(it.Event(0, 0, 2).ins, 2);
    EXPECT_EQ(it.Event(0, 12, 2).note, XMP_KEY_OFF);
    EXPECT_EQ(it.Event(0, 63, 1).note, 49);
    EXPECT_EQ(it.Event(1, 31, 0).note, 84);
    EXPECT_EQ(it.Event(0, 5, 0).note, 0) << "an empty cell stays empty";

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const xmp_sample& s = m.xxs[i];
        EXPECT_EQ(s.len, 512);
        EXPECT_TRUE(s.flg & XMP_SAMPLE_LOOP);
        EXPECT_EQ(s.lps, song.samples[i].loopStart);
        // The loop end is one past the last looped value: 64 + 256 = 320 for the second sample.
        EXPECT_EQ(s.lpe, song.samples[i].loopStart + song.samples[i].loopLength);
        // Index 8 is a quarter of the 32-value period, the peak of 100. Data read with the wrong
        // signedness would give -28 instead.
        EXPECT_EQ(static_cast<int8_t>(s.data[8]), song.samples[i].data[8]);
        ASSERT_GE(m.xxi[i].nsm, 1);
        EXPECT_EQ(m.xxi[i].sub[0].sid, i);
        EXPECT_EQ(m.xxi[i].map[60].ins, 0) << "every key plays the instrument's sample";
    }
    EXPECT_EQ(m.xxi[1].sub[0].vol, 40);
    EXPECT_FALSE(m.xxi[0].aei.flg & XMP_ENVELOPE_ON);
    const xmp_envelope& e = m.xxi[1].aei;
    EXPECT_TRUE(e.flg & XMP_ENVELOPE_ON);
    EXPECT_TRUE(e.flg & XMP_ENVELOPE_SUS);
    // The loop below indexes the points, so a wrong count has to stop the test here.
    ASSERT_EQ(e.npt, 4);
    EXPECT_EQ(e.sus, 2);
    for (int k = 0; k < 4; ++k) {
        // libxmp keeps the envelope flat, tick and value in turn: point 2, {20, 32}, is data[4]
        // and data[5].
        EXPECT_EQ(e.data[2 * k], song.samples[1].envelope.points[k].first);
        EXPECT_EQ(e.data[2 * k + 1], song.samples[1].envelope.points[k].second);
    }
    EXPECT_GT(m.xxi[0].rls, 0) << "a key-off fades a note without an envelope";

    // The same song as S3M, read by the same library: the same notes, volumes and effects.
    const loaded_t s3m(EncodeS3M(song));
    ASSERT_TRUE(s3m.ok);
    for (int pat = 0; pat < 2; ++pat) {
        for (int row = 0; row < song.patterns[pat].rows; ++row) {
            for (int ch = 0; ch < 3; ++ch) {
                SCOPED_TRACE(std::to_string(pat) + "/" + std::to_string(row) + "/" +
                             std::to_string(ch));
                const xmp_event& a = it.Event(pat, row, ch);
                const xmp_event& b = s3m.Event(pat, row, ch);
                // Values from 0x80 up are special keys such as XMP_KEY_OFF, which the two formats
                // need not share. The note-off at row 12 is checked for IT above.
                if (b.note < 0x80) {
                    EXPECT_EQ(a.note, b.note);
                }
                EXPECT_EQ(a.ins, b.ins);
                EXPECT_EQ(a.vol, b.vol);
                // libxmp keeps a tempo change of each format under a code of its own.
                if (song.patterns[pat].At(row, ch).fx != FX_TEMPO) {
                    EXPECT_EQ(a.fxt, b.fxt);
                }
                EXPECT_EQ(a.fxp, b.fxp);
            }
        }
    }
}

TEST(ItWriter, PlaysAndPansByInstrumentWithoutChannelPans) {
    module_t song = Song();
    // With no channel pans in the song, the pans set on the samples below must arrive in the
    // instruments.
    song.panning.clear();
    song.samples[0].panning = 0;
    song.samples[1].panning = 255;
    const std::vector<uint8_t> bytes = EncodeIT(song);
    loaded_t it(bytes);
    ASSERT_TRUE(it.ok);
    EXPECT_LT(it.info.mod->xxi[0].sub[0].pan, 8);
    EXPECT_GT(it.info.mod->xxi[1].sub[0].pan, 247);

    // Flags of 0 ask for signed 16-bit stereo, which is what the cast to int16_t below relies on.
    ASSERT_EQ(xmp_start_player(it.ctx, 22050, 0), 0);
    int peak = 0;
    xmp_frame_info fi{};
    // A frame is one tick, so at speed 5 the 200 frames cover 40 rows of the first pattern.
    for (int frame = 0; frame < 200 && xmp_play_frame(it.ctx) == 0; ++frame) {
        xmp_get_frame_info(it.ctx, &fi);
        const auto* pcm = static_cast<const int16_t*>(fi.buffer);
        // buffer_size counts bytes, so half of it is the number of 16-bit values over both
        // channels. abs works on int, so even -32768 does not overflow.
        for (int i = 0; i < fi.buffer_size / 2; ++i) peak = std::max(peak, std::abs(pcm[i]));
    }
    // The player has to end before the destructor of loaded_t releases the module.
    xmp_end_player(it.ctx);
    EXPECT_GT(peak, 1000) << "the song should sound";
}

TEST(ItWriter, RefusesWhatTheFormatCannotHold) {
    // Each case breaks one limit by the smallest step: 64 channels, 200 rows and 25 envelope
    // points still fit. With note 48 as C-5, B-9 is 107, so 108 is the first note too high.
    const struct {
        const char* what;
        void (*spoil)(module_t&);
    } cases[] = {
        {"65 channels", [](module_t& m) { m.channels = 65; }},
        {"no orders", [](module_t& m) { m.orders.clear(); }},
        {"a note above B-9", [](module_t& m) { m.patterns[0].At(1, 0).note = 108; }},
        {"a pattern of 201 rows", [](module_t& m) { m.patterns[0] = pattern_t(3, 201); }},
        {"an envelope of 26 points",
         [](module_t& m) {
             m.samples[1].envelope.points.assign(26, {0, 0});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh song for each case keeps one fault from hiding the next.
        module_t song = Song();
        c.spoil(song);
        EXPECT_THROW(EncodeIT(song), std::runtime_error);
    }
}

}  // namespace
