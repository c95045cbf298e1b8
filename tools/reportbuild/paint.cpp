/*
 * Paints the picture files that carry a report's words, using a bold and a regular font. The words
 * are first spread over the slots of the screens, and then all pictures are painted in one go.
 * Only if that throws toowide_c are the pieces painted again one at a time, so that the
 * wordstoolong_c sent on can name the key at fault. The pictures without words take a shorter path
 * that needs only the two fonts.
 */
#include "paint.h"

#include <iterator>
#include <utility>

#include "kw3content/assets.h"
#include "kw3content/fontface.h"
#include "kw3content/lettering.h"
#include "kw3content/screens.h"
#include "kw3content/uipics.h"

namespace {

// Chapter names are not compared: a report with the default title, subtitle and author but its own
// chapters still counts as default here.
bool IsDefaultShow(const reportwords_t& w) {
    return w.title == eventTitle && w.subtitle == eventPlace && w.author == eventAuthor;
}

// Where each of the report's words goes. The default show's background carries two lines
// beside its title that a report has no key for, so the default words give the default
// show's pictures whole.
screenwords_t ScreenWordsOf(const reportwords_t& w) {
    if (IsDefaultShow(w)) return DefaultScreenWords();
    screenwords_t s;
    s.title = w.title;
    s.presenter = w.author;
    s.tagline = w.author.empty() ? U"a report" : U"presents a report";
    s.place = w.subtitle;
    s.byline = w.subtitle;
    // Subtitle "Harbour" and author "Crew" give "Harbour, reported in pictures by Crew"; without a
    // subtitle the comma goes too.
    if (!w.author.empty())
        s.byline += (w.subtitle.empty() ? U"" : U", ") +
                    std::u32string(U"reported in pictures by ") + w.author;
    return s;
}

std::vector<paintedfile_t> Files(std::vector<asset_t> assets) {
    std::vector<paintedfile_t> out;
    out.reserve(assets.size());
    for (asset_t& a : assets) out.push_back({std::move(a.name), std::move(a.bytes)});
    return out;
}

}  // namespace

reportwords_t DefaultReportWords() {
    reportwords_t w;
    w.title = eventTitle;
    w.subtitle = eventPlace;
    w.author = eventAuthor;
    w.chapterNames.assign(std::begin(chapterNames), std::end(chapterNames));
    return w;
}

std::vector<paintedfile_t> PaintReportPictures(const reportwords_t& words) {
    if (words.chapterNames.empty() || words.chapterNames.size() > 6)
        throw std::runtime_error("a report has 1 to 6 chapters, not " +
                                 std::to_string(words.chapterNames.size()));
    fontface_c regular(KW3_FONT_REGULAR), bold(KW3_FONT_BOLD);
    const screenwords_t screen = ScreenWordsOf(words);
    try {
        return Files(WordPictures(bold, regular, screen, words.chapterNames));
    } catch (const toowide_c& whole) {
        // Which word it was: each is tried alone.
        auto attempt = [&](const char* key, const char* where, int chapter, auto paint) {
            try {
                paint();
            } catch (const toowide_c& e) {
                // wordstoolong_c is itself a std::runtime_error, so a caller that wants the key
                // must catch it before the general type.
                throw wordstoolong_c(
                    std::string("the ") + key + " does not fit " + where + ": " + e.what(), key,
                    chapter);
            }
        };
        // The painted results are dropped, only the exception counts. The first piece that fails
        // is reported, so with several words too long this order decides which one is named.
        for (size_t k = 0; k < words.chapterNames.size(); ++k)
            attempt("name", "its chapter button", static_cast<int>(k),
                    [&] { ChapterButton(bold, words.chapterNames[k], false); });
        // The picture with nothing but the given words.
        auto only = [&](std::u32string screenwords_t::*slot, const std::u32string& text,
                        const std::u32string& byline) {
            screenwords_t part;
            part.*slot = text;
            part.byline = byline;
            WordPictures(bold, regular, part, {});
        };
        attempt("title", "the intro and the background", -1,
                [&] { only(&screenwords_t::title, screen.title, U""); });
        // The subtitle stands in two places, as the place and at the start of the byline, so both
        // are tried, the byline without its author part.
        attempt("subtitle", "the intro and the background", -1,
                [&] { only(&screenwords_t::place, screen.place, words.subtitle); });
        attempt("author", "the intro and the background", -1, [&] {
            only(&screenwords_t::presenter, screen.presenter,
                 words.author.empty() ? U"" : U"reported in pictures by " + words.author);
        });
        // Reached when each piece passed alone. The byline is where subtitle and author are
        // joined, so their sum is blamed, under the key "subtitle".
        throw wordstoolong_c(std::string("the subtitle and the author together do not fit the "
                                         "background's line above the photograph: ") +
                                 whole.what(),
                             "subtitle");
    }
}

std::vector<paintedfile_t> DefaultFixedPictures() {
    fontface_c regular(KW3_FONT_REGULAR), bold(KW3_FONT_BOLD);
    return Files(FixedPictures(bold, regular));
}
