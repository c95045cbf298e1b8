// ParseReport on arbitrary bytes: no overrun, no unbounded allocation, and a member it
// accepts holds tables the show can run on throughout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "report/outro.h"
#include "report/reportfile.h"
#include "report/showloop.h"
#include "report/slides.h"

namespace {

// Aborts instead of using assert, so a broken condition stops the fuzzer even in a build with
// NDEBUG.
void Check(bool holds) {
    if (!holds) std::abort();
}

// Every text ends inside the store.
void CheckText(const loadedreport_t& report, const char* text) {
    const char* begin = report.texts.data();
    // This has to pass before the next check: for a pointer outside the store, the length given to
    // memchr would be wrong. An empty store fails here for any pointer.
    Check(text >= begin && text < begin + report.texts.size());
    Check(std::memchr(text, 0, static_cast<size_t>(begin + report.texts.size() - text)) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loadedreport_t report;
    // Refusing the input is a valid outcome; the checks below apply only to reports that were
    // accepted.
    if (!ParseReport(data, size, report)) return 0;

    const auto slides = static_cast<int32_t>(report.slides.size());
    // The last entry is an end mark, not a chapter: starts 0, 4, 9 mean two chapters over nine
    // slides. An empty table gives -1 and fails the range check before anything is indexed.
    const auto chapters = static_cast<int32_t>(report.chapters.size()) - 1;
    const auto songs = static_cast<int32_t>(report.songs.size());
    Check(slides >= 1 && slides <= SLIDE_LIMIT);
    Check(chapters >= 1 && chapters <= CHAPTER_LIMIT);
    Check(songs >= 1 && songs <= 8);
    Check(report.creditsSong >= 0 && report.creditsSong < songs);
    Check(!report.credits.empty() && report.credits.size() <= CREDITS_ROW_LIMIT);
    Check(report.chapters[0] == 0 && report.chapters[chapters] == slides);
    // Strictly rising starts rule out an empty chapter and, with both ends fixed above, keep every
    // start within the slides.
    for (int32_t k = 0; k < chapters; ++k) Check(report.chapters[k] < report.chapters[k + 1]);
    CheckText(report, report.title);
    for (const char* song : report.songs) CheckText(report, song);
    for (const slide_t& slide : report.slides) {
        Check(slide.song >= 0 && slide.song < songs);
        CheckText(report, slide.file);
        CheckText(report, slide.heading);
        CheckText(report, slide.caption);
    }
    for (const credit_t& row : report.credits) CheckText(report, row.text);

    // The show's arithmetic on the report's tables stays on the screen's marker column.
    UseReportTables(report);
    const int32_t first = ShowFirstSlide();
    Check(first >= 0 && first < slides);
    for (int32_t n = 0; n < slides; ++n) {
        const int32_t row = MarkerPosition(n);
        Check(row >= markerYTable[0] && row <= markerYTable[CHAPTER_LIMIT]);
    }
    int32_t offsets[CREDITS_ROW_LIMIT];
    CreditOffsets(offsets);
    Check(creditsScrollEnd == offsets[creditCount - 1] - 240);
    // The report is local to this call, so the switch back comes before it is destroyed.
    UseCompiledTables();
    return 0;
}
