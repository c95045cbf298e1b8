#include "report/reportfile.h"

#include <memory>
#include <new>

#include "base/errorlog.h"
#include "io/binfpaq.h"
#include "music/music.h"
#include "platform/machine.h"

namespace {

constexpr int32_t SONGS_MIN = 1;
constexpr int32_t CHAPTERS_MIN = 1;
constexpr int32_t SLIDES_MIN = 1;
constexpr int32_t CREDITS_MIN = 1;

// Reads the member front to back; once a read runs past the end every later one fails as
// well, so the parser checks the outcome where it matters and at the end.
class reportreader_c {
  public:
    reportreader_c(const uint8_t* bytes, size_t size, std::vector<char>& texts)
        : at(bytes), left(size), texts(texts) {}

    bool Ok() const { return ok; }
    bool AtEnd() const { return ok && left == 0; }
    size_t Left() const { return left; }

    uint32_t U8() {
        const uint8_t* p = Take(1);
        return p ? p[0] : 0;
    }
    uint32_t U16() {
        const uint8_t* p = Take(2);
        return p ? uint32_t{p[0]} | uint32_t{p[1]} << 8 : 0;
    }
    int32_t I16() { return static_cast<int16_t>(static_cast<uint16_t>(U16())); }
    bool Tag(const uint8_t (&tag)[4]) {
        const uint8_t* p = Take(4);
        return p && p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
    }

    // A string, copied into texts with a zero byte after it; returns its offset there.
    // A zero byte inside would cut the text short wherever it is used.
    size_t Text() {
        const uint32_t length = U16();
        const uint8_t* p = Take(length);
        const size_t offset = texts.size();
        if (!p) return offset;
        for (uint32_t i = 0; i < length; ++i) {
            if (p[i] == 0) ok = false;
        }
        texts.insert(texts.end(), p, p + length);
        texts.push_back(0);
        return offset;
    }

  private:
    const uint8_t* Take(size_t n) {
        if (!ok || n > left) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = at;
        at += n;
        left -= n;
        return p;
    }

    const uint8_t* at;
    size_t left;
    std::vector<char>& texts;
    bool ok = true;
};

// The slides' and credits' texts as offsets until the text store has stopped growing.
struct slideoffsets_t {
    size_t file, heading, caption;
};

bool Within(uint32_t v, int32_t low, int32_t high) {
    return static_cast<int64_t>(v) >= low && static_cast<int64_t>(v) <= high;
}

// The slides and credits, the member's bulk, are read once their counts are known to fit
// in what is left: each slide takes at least 7 bytes, each credit 6.
constexpr size_t SLIDE_BYTES_MIN = 3 * 2 + 1;
constexpr size_t CREDIT_BYTES_MIN = 2 + 2 + 2;

std::unique_ptr<loadedreport_t> loadedReport;

}  // namespace

bool ParseReport(const uint8_t* bytes, size_t size, loadedreport_t& out) {
    out.texts.clear();
    out.songs.clear();
    out.chapters.clear();
    out.slides.clear();
    out.credits.clear();
    out.title = "";
    if (!bytes) return false;
    // Every text of the member fits, with its zero byte, in its own length field's place.
    out.texts.reserve(size);
    reportreader_c in(bytes, size, out.texts);

    if (!in.Tag(REPORT_MAGIC) || in.U16() != REPORT_VERSION) return false;
    const size_t title = in.Text();

    const uint32_t songCount = in.U8();
    if (!in.Ok() || !Within(songCount, SONGS_MIN, SONG_LIMIT)) return false;
    std::vector<size_t> songs(songCount);
    for (size_t& song : songs) {
        const size_t before = out.texts.size();
        song = in.Text();
        if (out.texts.size() == before + 1) return false;  // no member has an empty name
    }
    const uint32_t creditsSong = in.U8();
    const uint32_t chapterCount = in.U8();
    const uint32_t slideCount = in.U16();
    if (!in.Ok() || creditsSong >= songCount ||
        !Within(chapterCount, CHAPTERS_MIN, CHAPTER_LIMIT) ||
        !Within(slideCount, SLIDES_MIN, SLIDE_LIMIT) || slideCount < chapterCount) {
        return false;
    }
    out.chapters.resize(chapterCount + 1);
    for (int32_t& first : out.chapters) first = static_cast<int32_t>(in.U16());
    if (!in.Ok() || out.chapters[0] != 0 ||
        out.chapters[chapterCount] != static_cast<int32_t>(slideCount)) {
        return false;
    }
    for (uint32_t k = 0; k < chapterCount; ++k) {
        if (out.chapters[k + 1] <= out.chapters[k]) return false;
    }

    if (in.Left() / SLIDE_BYTES_MIN < slideCount) return false;
    std::vector<slideoffsets_t> slideTexts(slideCount);
    out.slides.resize(slideCount);
    for (uint32_t n = 0; n < slideCount; ++n) {
        slideoffsets_t& t = slideTexts[n];
        const size_t before = out.texts.size();
        t.file = in.Text();
        if (in.Ok() && out.texts.size() == before + 1) return false;
        t.heading = in.Text();
        t.caption = in.Text();
        const uint32_t song = in.U8();
        if (!in.Ok() || song >= songCount) return false;
        out.slides[n].song = static_cast<int32_t>(song);
    }

    const uint32_t creditCount = in.U16();
    if (!in.Ok() || !Within(creditCount, CREDITS_MIN, CREDITS_ROW_LIMIT) ||
        in.Left() / CREDIT_BYTES_MIN < creditCount) {
        return false;
    }
    std::vector<size_t> creditTexts(creditCount);
    out.credits.resize(creditCount);
    for (uint32_t i = 0; i < creditCount; ++i) {
        out.credits[i].x = in.I16();
        out.credits[i].advance = static_cast<int32_t>(in.U16());
        creditTexts[i] = in.Text();
    }
    if (!in.AtEnd()) return false;

    // The store is complete; from here on its texts stay where they are.
    const char* store = out.texts.data();
    out.title = store + title;
    for (const size_t song : songs) out.songs.push_back(store + song);
    out.creditsSong = static_cast<int32_t>(creditsSong);
    for (uint32_t n = 0; n < slideCount; ++n) {
        out.slides[n].file = store + slideTexts[n].file;
        out.slides[n].heading = store + slideTexts[n].heading;
        out.slides[n].caption = store + slideTexts[n].caption;
    }
    for (uint32_t i = 0; i < creditCount; ++i) out.credits[i].text = store + creditTexts[i];
    return true;
}

void UseReportTables(const loadedreport_t& report) {
    slideTable = report.slides.data();
    slideCount = static_cast<int32_t>(report.slides.size());
    chapterTable = report.chapters.data();
    chapterCount = static_cast<int32_t>(report.chapters.size()) - 1;
    musicFiles = report.songs.data();
    musicFileCount = static_cast<int32_t>(report.songs.size());
    creditsTable = report.credits.data();
    creditCount = static_cast<int32_t>(report.credits.size());
    creditsScrollEnd = CreditsScrollEnd(creditsTable, creditCount);
    creditsSong = report.creditsSong;
    // An empty title leaves the window its own name.
    machine::SetTitle(report.title);
}

void UseCompiledTables() {
    slideTable = defaultSlideTable;
    slideCount = SLIDE_COUNT;
    chapterTable = defaultChapterTable;
    chapterCount = CHAPTER_COUNT;
    musicFiles = defaultMusicFiles;
    musicFileCount = SONG_COUNT;
    creditsTable = defaultCreditsTable;
    creditCount = CREDITS_ROWS;
    creditsScrollEnd = CREDITS_SCROLL_END;
    creditsSong = CREDITS_SONG;
    machine::SetTitle(nullptr);
}

int LoadReport() {
    binfile* file = OpenAsset("report.dat");
    if (!file) return 1;
    // The length is that of bytes that exist (a member decoded into memory, a plain file,
    // a window on the archive), so reading all of them is bounded by what is there.
    const int32_t length = file->control(CTL_LENGTH, nullptr, 0);
    std::unique_ptr<uint8_t[]> bytes(
        length >= 0 ? new (std::nothrow) uint8_t[static_cast<size_t>(length) + 1] : nullptr);
    const bool read = bytes && file->read(bytes.get(), length) == length;
    file->close();
    delete file;

    std::unique_ptr<loadedreport_t> report(new (std::nothrow) loadedreport_t);
    if (!read || !report || !ParseReport(bytes.get(), static_cast<size_t>(length), *report)) {
        ReportError(ERR_FAILURE, "LoadReport()", "report.dat is corrupted!");
        return 0;
    }
    UseReportTables(*report);
    loadedReport = std::move(report);
    return 1;
}
