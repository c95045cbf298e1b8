// A built report: the member "report.dat" of the archives carries the tables of a show of
// its own (title, songs, chapters, slides, credits), which replace the compiled ones.
//
// All integers little-endian; a string is a u16 length and that many bytes of code page
// 437, lines separated by "\n":
//     "KW3R", u16 version 1, string title,
//     u8 songCount (1..8), songCount strings (member names of the songs),
//     u8 creditsSong (< songCount), u8 chapterCount (1..6), u16 slideCount (chapterCount..999),
//     (chapterCount + 1) u16: first slide of each chapter, from 0, strictly increasing,
//         the last equal to slideCount,
//     slideCount x { string file, string heading, string caption, u8 song (< songCount) },
//     u16 creditCount (1..200), creditCount x { i16 x, u16 advance, string text },
//     and nothing after that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "report/outro.h"
#include "report/slides.h"

inline constexpr uint8_t REPORT_MAGIC[4] = {'K', 'W', '3', 'R'};
inline constexpr int32_t REPORT_VERSION = 1;

// The tables of one report.dat, in the show's own records; every text points into texts,
// so a report stays where it was parsed (it cannot be copied).
struct loadedreport_t {
    loadedreport_t() = default;
    loadedreport_t(const loadedreport_t&) = delete;
    loadedreport_t& operator=(const loadedreport_t&) = delete;

    const char* title = "";
    std::vector<const char*> songs;
    int32_t creditsSong = 0;
    std::vector<int32_t> chapters;  // chapter count + 1 entries
    std::vector<slide_t> slides;
    std::vector<credit_t> credits;
    std::vector<char> texts;  // every string of the member, each followed by a zero byte
};

// Reads a report.dat image. False when anything in it breaks the format (a length or count
// past the end or the limits, an index out of range, a chapter table that does not rise,
// a zero byte inside a text, an empty file name, bytes after the end); out is then unusable.
bool ParseReport(const uint8_t* bytes, size_t size, loadedreport_t& out);

// Looks for "report.dat" through OpenAsset. Absent: 1, and the tables stay as they are.
// Parsed: 1, and the show's tables, songs, credits and window title are the report's.
// Otherwise a failure "report.dat is corrupted!" is logged and the result is 0.
int LoadReport();

// The show's tables become report's, which must outlive their use.
void UseReportTables(const loadedreport_t& report);
// Back to the compiled show (and the host's own window title).
void UseCompiledTables();
