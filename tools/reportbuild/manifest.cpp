/*
 * Turns the text of report.toml into a manifest_t, or throws at the first fault found.
 * ParseManifest lets toml++ build the tree, then Read walks it from the top level down to chapters
 * and slides, rejecting unknown keys in a table before fetching its values. The fetching helpers
 * check type and range and give strings their place, so that later errors can still name line and
 * key. Songs are read before anything that refers to them, because their count bounds those
 * indexes.
 */
#include "reportbuild/manifest.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include <toml++/toml.h>

namespace {

class manifestreader_c {
  public:
    explicit manifestreader_c(const std::string& file) : file(file) {}

    // Being noreturn matters: callers test a pointer, call Fail, and dereference the pointer on
    // the next line without an else.
    [[noreturn]] void Fail(int line, const std::string& key, const std::string& reason) const {
        throw reporterror_c(file, line, key, reason);
    }

    static int LineOf(const toml::node& n) {
        return std::max(1, static_cast<int>(n.source().begin.line));
    }
    // Joins a table's key and a member's name: "chapter[2]" and "song" give "chapter[2].song". The
    // top level has an empty prefix, so its names stay bare.
    static std::string Key(const std::string& prefix, std::string_view name) {
        return prefix.empty() ? std::string(name) : prefix + "." + std::string(name);
    }

    void OnlyKeys(const toml::table& t, const std::string& prefix,
                  std::initializer_list<std::string_view> known) const {
        for (auto&& [k, v] : t) {
            if (std::find(known.begin(), known.end(), k.str()) != known.end()) continue;
            std::string list;
            for (std::string_view name : known)
                list += (list.empty() ? "" : ", ") + std::string(name);
            // Prefers the line of the key itself and falls back to its value's when the key has no
            // position.
            const int line =
                k.source().begin.line ? static_cast<int>(k.source().begin.line) : LineOf(v);
            Fail(line, Key(prefix, k.str()), "unknown key (known here: " + list + ")");
        }
    }

    // An absent string is "" placed at the table's line.
    placed_t<std::string> String(const toml::table& t, const place_t& table, std::string_view name,
                                 bool required) const {
        const std::string key = Key(table.key, name);
        const toml::node* n = t.get(name);
        if (!n) {
            if (required) Fail(table.line, key, "missing");
            // The place is filled in even for an absent string, so a later complaint about it
            // still has a line and key to show.
            return {"", {table.line, key}};
        }
        if (!n->is_string()) Fail(LineOf(*n), key, "must be a string");
        const std::string& s = n->as_string()->get();
        if (s.find('\0') != std::string::npos) Fail(LineOf(*n), key, "holds a zero character");
        return {s, {LineOf(*n), key}};
    }

    // The absent value is returned as it is, without the range test, so callers must pass one that
    // suits them. The test runs on 64 bits before narrowing; otherwise 4294967297 could slip
    // through as 1. Bounds must themselves fit an int.
    int Integer(const toml::table& t, const place_t& table, std::string_view name, int64_t low,
                int64_t high, int64_t absent, const std::string& range) const {
        const std::string key = Key(table.key, name);
        const toml::node* n = t.get(name);
        if (!n) return static_cast<int>(absent);
        if (!n->is_integer()) Fail(LineOf(*n), key, "must be a whole number");
        const int64_t v = n->as_integer()->get();
        if (v < low || v > high)
            Fail(LineOf(*n), key, std::to_string(v) + " is out of range: " + range);
        return static_cast<int>(v);
    }

    // A 1-based index into the songs, returned 0-based.
    int Song(const toml::table& t, const place_t& table, size_t songs, int absent) const {
        // The default comes in 0-based and goes through Integer 1-based, hence + 1 and - 1. A
        // written 2 returns 1; an absent song with default 0 becomes 1 and returns 0.
        const std::string range = songs == 1 ? "the report has 1 song, so only 1"
                                             : "1 to " + std::to_string(songs) + ", the songs";
        return Integer(t, table, "song", 1, static_cast<int64_t>(songs), absent + 1, range) - 1;
    }

    // Paths stay inside the report folder: relative, without a step up.
    void CheckPath(const placed_t<std::string>& p) const {
        if (p.value.empty()) Fail(p.at.line, p.at.key, "is empty");
        const std::filesystem::path path(p.value);
        // The root tests matter on Windows, where "C:photo.jpg" and "/photo.jpg" are not absolute
        // yet do not start from the report folder.
        if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
            Fail(p.at.line, p.at.key, "\"" + p.value + "\" must be relative to the report folder");
        // Compares whole path components, so "a..b.jpg" passes, while "photos/../x.jpg" is refused
        // even though it would end up inside the folder. The disk is not consulted.
        for (const auto& part : path)
            if (part == "..")
                Fail(p.at.line, p.at.key, "\"" + p.value + "\" leaves the report folder");
    }

    // The elements of an array of tables, each with its line and key.
    std::vector<std::pair<const toml::table*, place_t>> Tables(const toml::node& n,
                                                               const std::string& key) const {
        const toml::array* a = n.as_array();
        if (!a || !a->is_array_of_tables())
            Fail(LineOf(n), key, "must be a list of tables ([[" + key + "]])");
        std::vector<std::pair<const toml::table*, place_t>> out;
        for (size_t i = 0; i < a->size(); ++i) {
            // These pointers refer to the parsed tree, which must outlive the returned list.
            // Element 0 of "chapter[2].slide" is named "chapter[2].slide[1]".
            const toml::table* t = (*a)[i].as_table();
            out.push_back({t, {LineOf(*t), key + "[" + std::to_string(i + 1) + "]"}});
        }
        return out;
    }

    manifest_t Read(const toml::table& top) const;

  private:
    // A reference, not a copy: the string given to the constructor must outlive the reader.
    const std::string& file;
};

manifest_t manifestreader_c::Read(const toml::table& top) const {
    manifest_t m;
    m.file = file;
    const place_t root{1, ""};
    OnlyKeys(top, "",
             {"title", "subtitle", "author", "songs", "credits", "credits_song", "chapter"});
    // Required means the key must be there; an empty title passes. Where emptiness is a fault, as
    // for a chapter's name, a separate test follows.
    m.title = String(top, root, "title", true);
    m.subtitle = String(top, root, "subtitle", false);
    m.author = String(top, root, "author", false);

    const toml::node* songs = top.get("songs");
    if (!songs) Fail(1, "songs", "missing: a report has 1 to 8 songs");
    const toml::array* songList = songs->as_array();
    if (!songList) Fail(LineOf(*songs), "songs", "must be a list of file names");
    if (songList->empty() || songList->size() > MANIFEST_MAX_SONGS)
        Fail(LineOf(*songs), "songs",
             std::to_string(songList->size()) + " songs: a report has 1 to 8");
    for (size_t i = 0; i < songList->size(); ++i) {
        const toml::node& s = (*songList)[i];
        const std::string key = "songs[" + std::to_string(i + 1) + "]";
        if (!s.is_string()) Fail(LineOf(s), key, "must be a string");
        m.songs.push_back({s.as_string()->get(), {LineOf(s), key}});
        CheckPath(m.songs.back());
    }
    const size_t songCount = m.songs.size();
    // Without credits_song the third song plays, or the last when there are fewer: 5 songs give 3,
    // stored as 2; 2 songs give 2, stored as 1. Integer does not check this default, so it has to
    // lie within the list already.
    const int64_t creditsDefault = songCount >= 3 ? 3 : static_cast<int64_t>(songCount);
    m.creditsSong = Integer(top, root, "credits_song", 1, static_cast<int64_t>(songCount),
                            creditsDefault, "1 to " + std::to_string(songCount) + ", the songs") -
                    1;

    const toml::node* credits = top.get("credits");
    if (!credits) Fail(1, "credits", "missing: a report has 1 to 200 lines of credits");
    const toml::array* creditList = credits->as_array();
    if (!creditList) Fail(LineOf(*credits), "credits", "must be a list");
    if (creditList->empty() || creditList->size() > MANIFEST_MAX_CREDITS)
        Fail(LineOf(*credits), "credits",
             std::to_string(creditList->size()) + " lines: the credits have 1 to 200");
    for (size_t i = 0; i < creditList->size(); ++i) {
        const toml::node& c = (*creditList)[i];
        manifestcredit_t credit;
        credit.at = {LineOf(c), "credits[" + std::to_string(i + 1) + "]"};
        // A bare string is the short form: x and advance keep the struct's defaults, centred and
        // 1, the same values the table form uses when those keys are absent.
        if (c.is_string()) {
            credit.text = {c.as_string()->get(), credit.at};
        } else if (const toml::table* t = c.as_table()) {
            OnlyKeys(*t, credit.at.key, {"text", "x", "advance"});
            credit.text = String(*t, credit.at, "text", true);
            credit.x = Integer(*t, credit.at, "x", -1, 639, -1, "-1 (centred) or 0 to 639");
            credit.advance = Integer(*t, credit.at, "advance", 0, 100, 1, "0 to 100 lines");
        } else {
            Fail(credit.at.line, credit.at.key, "must be a string or { text = \"...\", x = ... }");
        }
        m.credits.push_back(std::move(credit));
    }

    const toml::node* chapters = top.get("chapter");
    if (!chapters) Fail(1, "chapter", "missing: a report has 1 to 6 chapters ([[chapter]])");
    const auto chapterTables = Tables(*chapters, "chapter");
    // Points at the first chapter too many: with 7 or more, index 6 is the one named "chapter[7]".
    if (chapterTables.size() > MANIFEST_MAX_CHAPTERS)
        Fail(chapterTables[MANIFEST_MAX_CHAPTERS].second.line,
             chapterTables[MANIFEST_MAX_CHAPTERS].second.key,
             std::to_string(chapterTables.size()) + " chapters: a report has 1 to 6");
    // Counted across the whole report, not per chapter. It is raised before the comparison, so
    // slide 999 passes and the next one fails.
    size_t slideCount = 0;
    for (const auto& [table, at] : chapterTables) {
        manifestchapter_t chapter;
        chapter.at = at;
        OnlyKeys(*table, at.key, {"name", "song", "slide"});
        chapter.name = String(*table, at, "name", true);
        if (chapter.name.value.empty()) Fail(chapter.name.at.line, chapter.name.at.key, "is empty");
        chapter.song = Song(*table, at, songCount, 0);
        const toml::node* slides = table->get("slide");
        if (!slides) Fail(at.line, at.key + ".slide", "missing: a chapter has one slide or more");
        for (const auto& [st, sat] : Tables(*slides, at.key + ".slide")) {
            if (++slideCount > MANIFEST_MAX_SLIDES)
                Fail(sat.line, sat.key, "more than 999 slides in the report");
            manifestslide_t slide;
            slide.at = sat;
            OnlyKeys(*st, sat.key, {"photo", "heading", "time", "caption", "song", "fit"});
            slide.photo = String(*st, sat, "photo", true);
            CheckPath(slide.photo);
            slide.heading = String(*st, sat, "heading", false);
            // Tested first so that an absent time stays nullopt. A written time = "" is kept as a
            // present, empty string, which is a different case.
            if (st->get("time")) slide.time = String(*st, sat, "time", true);
            slide.caption = String(*st, sat, "caption", true);
            if (slide.caption.value.empty())
                Fail(slide.caption.at.line, slide.caption.at.key,
                     "is empty: a caption has 1 to 4 lines");
            // A slide without a song takes its chapter's, which is already resolved and 0-based:
            // chapter song 3 is stored as 2, and its slides inherit 2.
            slide.song = Song(*st, sat, songCount, chapter.song);
            // An absent fit and an empty one both leave contain false, the same as "cover".
            const placed_t<std::string> fit = String(*st, sat, "fit", false);
            if (fit.value == "contain") {
                slide.contain = true;
            } else if (!fit.value.empty() && fit.value != "cover") {
                Fail(fit.at.line, fit.at.key, "\"" + fit.value + "\": \"cover\" or \"contain\"");
            }
            chapter.slides.push_back(std::move(slide));
        }
        if (chapter.slides.empty())
            Fail(at.line, at.key + ".slide", "a chapter has one slide or more");
        m.chapters.push_back(std::move(chapter));
    }
    if (m.chapters.empty()) Fail(LineOf(*chapters), "chapter", "a report has 1 to 6 chapters");
    return m;
}

}  // namespace

// An empty key drops its part and the colon after it, as for syntax errors, which concern no key:
// "report.toml:3: reason".
reporterror_c::reporterror_c(const std::string& file, int line, const std::string& key,
                             const std::string& reason)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " +
                         (key.empty() ? "" : key + ": ") + reason) {}

// Returns the error rather than throwing it, so the caller writes the throw.
reporterror_c ManifestError(const manifest_t& m, const place_t& at, const std::string& reason) {
    return reporterror_c(m.file, at.line, at.key, reason);
}

manifest_t ParseManifest(std::string_view text, const std::string& file) {
    toml::table top;
    try {
        top = toml::parse(text, file);
    } catch (const toml::parse_error& e) {
        // Turns the toml++ exception into the error type used for other faults, so callers have
        // one format to show.
        throw reporterror_c(file, std::max(1, static_cast<int>(e.source().begin.line)), "",
                            std::string(e.description()));
    }
    // The manifest holds its own copies of the strings, so nothing in it depends on top once this
    // returns.
    return manifestreader_c(file).Read(top);
}
