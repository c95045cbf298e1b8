// A report.dat written field by field, for the tests of the show's reading side. Counts are
// taken from the lists unless a test sets one of its own, so that a damaged count can be
// written next to intact lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testreport {

struct slidefields_t {
    std::string file, heading, caption;
    uint32_t song = 0;
};

struct creditfields_t {
    int32_t x = -1;
    uint32_t advance = 1;
    std::string text;
};

struct reportfields_t {
    std::string magic = "KW3R";
    uint32_t version = 1;
    std::string title;
    std::vector<std::string> songs;
    uint32_t creditsSong = 0;
    std::vector<uint32_t> chapters;  // first slide of each chapter, then the slide count
    std::vector<slidefields_t> slides;
    std::vector<creditfields_t> credits;
    std::vector<uint8_t> trailing;
    // -1: the size of the list.
    int64_t songCount = -1, chapterCount = -1, slideCount = -1, creditCount = -1;
};

class bytes_t {
  public:
    void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) {
        U8(v & 0xFF);
        U8(v >> 8 & 0xFF);
    }
    void Raw(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
    void Text(const std::string& s) {
        U16(static_cast<uint32_t>(s.size()));
        Raw(s);
    }
    std::vector<uint8_t> b;
};

inline std::vector<uint8_t> ReportBytes(const reportfields_t& r) {
    auto count = [](int64_t given, size_t size) {
        return static_cast<uint32_t>(given >= 0 ? given : static_cast<int64_t>(size));
    };
    bytes_t out;
    out.Raw(r.magic);
    out.U16(r.version);
    out.Text(r.title);
    out.U8(count(r.songCount, r.songs.size()));
    for (const std::string& song : r.songs) out.Text(song);
    out.U8(r.creditsSong);
    out.U8(count(r.chapterCount, r.chapters.empty() ? 0 : r.chapters.size() - 1));
    out.U16(count(r.slideCount, r.slides.size()));
    for (const uint32_t first : r.chapters) out.U16(first);
    for (const slidefields_t& s : r.slides) {
        out.Text(s.file);
        out.Text(s.heading);
        out.Text(s.caption);
        out.U8(s.song);
    }
    out.U16(count(r.creditCount, r.credits.size()));
    for (const creditfields_t& c : r.credits) {
        out.U16(static_cast<uint16_t>(static_cast<int16_t>(c.x)));
        out.U16(c.advance);
        out.Text(c.text);
    }
    out.b.insert(out.b.end(), r.trailing.begin(), r.trailing.end());
    return out.b;
}

// Three chapters of 3, 2 and 2 slides, three songs, five credit rows; each slide's heading
// starts with its number ("S0" ...), so a test can tell which one is up.
inline reportfields_t SmallReport() {
    reportfields_t r;
    r.title =
        "A Week at the C\x94"
        "ast";  // code page 437's o-umlaut
    r.songs = {"SONG1.S3M", "SONG2.MOD", "SONG3.XM"};
    r.creditsSong = 1;
    r.chapters = {0, 3, 5, 7};
    const uint32_t songs[7] = {0, 0, 1, 1, 2, 2, 0};
    for (int n = 0; n < 7; ++n) {
        char file[16];
        std::snprintf(file, sizeof file, "P%03d.JPG", n + 1);
        r.slides.push_back({file, "S" + std::to_string(n) + " Harbour\nFriday, 11:40",
                            "Caption of slide " + std::to_string(n) + "\n", songs[n]});
    }
    r.credits = {
        {-1, 0, "AAAA"}, {-1, 1, "AA AA"}, {100, 1, "AAA"}, {200, 0, "AA"}, {-1, 3, "AAAAAA"}};
    return r;
}

}  // namespace testreport
