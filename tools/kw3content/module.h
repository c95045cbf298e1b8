// A tracker song independent of its file format: samples, patterns of note cells and an
// order list. Notes count semitones with 48 = the note at which a sample plays at its own
// rate of 8363 samples a second (C-4 in S3M and XM, C-2 in ProTracker terms).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int NOTE_NONE = -1;
constexpr int NOTE_OFF = -2;
constexpr int NOTE_BASE = 48;
constexpr int SAMPLE_RATE_BASE = 8363;

enum fx_t { FX_NONE, FX_ARPEGGIO, FX_VOLSLIDE, FX_VIBRATO, FX_SPEED, FX_TEMPO };

struct cell_t {
    int note = NOTE_NONE;
    int instrument = 0;  // 1-based; 0 keeps the channel's instrument
    int volume = -1;     // 0 to 64; -1 none
    fx_t fx = FX_NONE;
    int param = 0;
};

struct envelope_t {
    std::vector<std::pair<int, int>> points;  // (tick, level 0..64)
    int sustain = -1;                         // point index; -1 none
    int fadeout = 0;
};

struct sample_t {
    std::string name;
    std::vector<int8_t> data;
    int loopStart = 0;
    int loopLength = 0;  // 0: plays once
    int volume = 64;
    int panning = 128;    // 0 left to 255 right, for formats that pan by instrument
    envelope_t envelope;  // used by formats that have instrument envelopes
};

struct pattern_t {
    explicit pattern_t(int channels, int rowCount = 64)
        : rows(rowCount), width(channels), cells(static_cast<size_t>(rowCount) * channels) {}
    cell_t& At(int row, int channel) { return cells[static_cast<size_t>(row) * width + channel]; }
    const cell_t& At(int row, int channel) const {
        return cells[static_cast<size_t>(row) * width + channel];
    }

    int rows;
    int width;
    std::vector<cell_t> cells;
};

struct module_t {
    std::string title;
    int channels = 4;
    int speed = 6;             // ticks per row
    int tempo = 125;           // beats per minute
    std::vector<int> panning;  // per channel, 0 left to 255 right
    std::vector<sample_t> samples;
    std::vector<pattern_t> patterns;
    std::vector<int> orders;
};
