// The member "report.dat" of a built report's kw3.paq: the tables the show takes from it.
// The one writer of the format; the show's reader is report/reportfile.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int REPORT_MAX_SONGS = 8;
inline constexpr int REPORT_MAX_CHAPTERS = 6;
inline constexpr int REPORT_MAX_SLIDES = 999;
inline constexpr int REPORT_MAX_CREDITS = 200;

// Texts are code page 437, lines separated by line feeds.
struct reportslide_t {
    std::string file;     // the photograph's member in kw3.pak, "P001.JPG"
    std::string heading;  // one or two lines, may be empty
    std::string caption;  // 1 to 4 lines
    uint8_t song = 0;     // index into the songs
};

struct reportcredit_t {
    int16_t x = -1;        // -1 centres the line
    uint16_t advance = 1;  // lines of 30 px from the previous row's; 0 the same line
    std::string text;
};

struct reportdata_t {
    std::string title;               // the window's title, may be empty
    std::vector<std::string> songs;  // member names in kw3.paq, "SONG1.S3M"
    uint8_t creditsSong = 0;         // index into the songs
    // The first slide of each chapter and, last, the number of slides.
    std::vector<uint16_t> chapterStarts;
    std::vector<reportslide_t> slides;
    std::vector<reportcredit_t> credits;
};

// The member's bytes. Throws std::invalid_argument when the data break the format's limits
// (counts, indices, a chapter table that does not rise from 0 to the slide count, a string
// longer than 65535 bytes): the builder checks them all before, so that is a fault of its own.
std::vector<uint8_t> WriteReportMember(const reportdata_t& report);
