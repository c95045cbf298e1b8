// report.toml: a report folder's description of its show, as written (UTF-8 texts, paths
// relative to the folder). Reading checks its form; what the texts, photographs and
// modules hold is checked when the report is built.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A fault in a report folder: the file, the line and the key it concerns, as
// "FILE:LINE: KEY: REASON".
class reporterror_c : public std::runtime_error {
  public:
    reporterror_c(const std::string& file, int line, const std::string& key,
                  const std::string& reason);
};

// Where a value was written: its line in report.toml and its key as a message names it,
// "chapter[2].slide[1].caption".
struct place_t {
    int line = 1;
    std::string key;
};

template <typename T>
struct placed_t {
    T value{};
    place_t at;
};

struct manifestcredit_t {
    placed_t<std::string> text;
    int x = -1;  // -1 centred
    int advance = 1;
    place_t at;
};

struct manifestslide_t {
    placed_t<std::string> photo;
    placed_t<std::string> heading;
    std::optional<placed_t<std::string>> time;  // absent: from the photograph's date
    placed_t<std::string> caption;
    int song = 0;  // 0-based
    bool contain = false;
    place_t at;
};

struct manifestchapter_t {
    placed_t<std::string> name;
    int song = 0;  // 0-based
    std::vector<manifestslide_t> slides;
    place_t at;
};

struct manifest_t {
    std::string file;  // report.toml's path, as messages name it
    placed_t<std::string> title, subtitle, author;
    std::vector<placed_t<std::string>> songs;
    std::vector<manifestcredit_t> credits;
    int creditsSong = 0;  // 0-based
    std::vector<manifestchapter_t> chapters;
};

inline constexpr int MANIFEST_MAX_SONGS = 8;
inline constexpr int MANIFEST_MAX_CHAPTERS = 6;
inline constexpr int MANIFEST_MAX_SLIDES = 999;
inline constexpr int MANIFEST_MAX_CREDITS = 200;

// Reads a manifest from its text; file is how messages name it. Throws reporterror_c on a
// syntax error, an unknown key, a missing or mistyped one, a number out of its range, a
// count beyond the limits, or a path that is absolute or leaves the folder.
manifest_t ParseManifest(std::string_view text, const std::string& file);

// The error for a value: "FILE:LINE: KEY: REASON".
reporterror_c ManifestError(const manifest_t& m, const place_t& at, const std::string& reason);
