/*
 * Checks a report's tables and lays them out as one run of bytes, numbers low byte first and each
 * string led by its length. The checks on counts and on the chapter table come before the first
 * byte; string lengths and the slides' song indexes are checked while writing. A throw there
 * discards the local buffer, so a caller never receives half a member.
 */
#include "reportbuild/reportwriter.h"

#include <stdexcept>

namespace {

class memberbytes_c {
  public:
    void U8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
    // 999 is 0x03E7 and is written as E7 03.
    void U16(unsigned v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void String(const std::string& s) {
        if (s.size() > 0xFFFF) throw std::invalid_argument("report.dat: a string over 65535 bytes");
        U16(static_cast<unsigned>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> bytes;
};

void Require(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(std::string("report.dat: ") + what);
}

}  // namespace

std::vector<uint8_t> WriteReportMember(const reportdata_t& r) {
    const size_t songs = r.songs.size(), slides = r.slides.size();
    Require(songs >= 1 && songs <= REPORT_MAX_SONGS, "1 to 8 songs");
    Require(r.creditsSong < songs, "the credits song is not one of the songs");
    // The table has one entry more than there are chapters: three chapters over 10 slides may be
    // 0, 4, 7, 10.
    Require(r.chapterStarts.size() >= 2 && r.chapterStarts.size() <= REPORT_MAX_CHAPTERS + 1,
            "1 to 6 chapters");
    Require(slides >= r.chapterStarts.size() - 1 && slides <= REPORT_MAX_SLIDES,
            "1 to 999 slides, at least one a chapter");
    Require(r.chapterStarts.front() == 0 && r.chapterStarts.back() == slides,
            "the chapter table runs from 0 to the slide count");
    // With both ends fixed above, a strict rise also keeps each start inside the slides.
    for (size_t i = 1; i < r.chapterStarts.size(); ++i)
        Require(r.chapterStarts[i] > r.chapterStarts[i - 1], "an empty chapter");
    Require(!r.credits.empty() && r.credits.size() <= REPORT_MAX_CREDITS, "1 to 200 credits");

    memberbytes_c out;
    for (char c : std::string("KW3R")) out.U8(static_cast<uint8_t>(c));
    out.U16(1);
    out.String(r.title);
    out.U8(static_cast<unsigned>(songs));
    for (const std::string& s : r.songs) out.String(s);
    out.U8(r.creditsSong);
    out.U8(static_cast<unsigned>(r.chapterStarts.size() - 1));
    out.U16(static_cast<unsigned>(slides));
    for (uint16_t start : r.chapterStarts) out.U16(start);
    for (const reportslide_t& s : r.slides) {
        Require(s.song < songs, "a slide's song is not one of the songs");
        out.String(s.file);
        out.String(s.heading);
        out.String(s.caption);
        out.U8(s.song);
    }
    out.U16(static_cast<unsigned>(r.credits.size()));
    for (const reportcredit_t& c : r.credits) {
        // The cast keeps the bits: -1 is written as FF FF, and is -1 again when read as a signed
        // 16-bit number.
        out.U16(static_cast<uint16_t>(c.x));
        out.U16(c.advance);
        out.String(c.text);
    }
    return out.bytes;
}
