/*
 * Writes the default show out as a folder by walking the show's tables. DefaultReportManifest
 * builds the manifest as one string: the titles, songs and credits, then the slides grouped into
 * chapters. WriteDefaultReport makes the directories, renders the photographs and modules into
 * them and writes the manifest last. The photo table supplies the chapters and the slide table the
 * texts and songs, so both must run in the same order, and the manifest code checks this before it
 * uses them together.
 */
#include "reportfolder.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "imagefile.h"
#include "photos.h"
#include "report/outro.h"
#include "report/slides.h"
#include "screens.h"
#include "songs.h"
#include "textcodes.h"
#include "tomlwriter.h"
#include "uipics.h"

namespace {

// The show's texts are code page 437.
std::string Text(const char* cp437) {
    return TomlString(Cp437ToUtf8(cp437));
}

// The song most of a chapter's slides play (the first one's on a tie): the chapter's song,
// so that only the slides that differ name their own.
int ChapterSong(int first, int end) {
    std::map<int, int> votes;
    for (int n = first; n < end; ++n) ++votes[defaultSlideTable[n].song];
    // Starting from the first slide's song and replacing it only on a strictly higher count is
    // what lets it win a tie. Among the other songs the map goes in ascending order, so the lower
    // number wins.
    int best = defaultSlideTable[first].song;
    for (const auto& [song, count] : votes)
        if (count > votes[best]) best = song;
    return best;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows
    // in the check below.
    f.close();
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::string DefaultReportManifest() {
    std::string t;
    t += "# The default show as a report folder (written by kw3content --report).\n";
    t += "title = " + TomlString(U32ToUtf8(eventTitle)) + "\n";
    t += "subtitle = " + TomlString(U32ToUtf8(eventPlace)) + "\n";
    t += "author = \"VORN\"\n";
    t += "songs = [\n";
    for (const song_t& s : songTable)
        t += "    " + TomlString(std::string("music/") + s.file) + ",\n";
    t += "]\n";
    // The outro plays the third song.
    t += "credits_song = 3\n";
    // A plain line is centred one line below the one before; the others say how they differ.
    t += "credits = [\n";
    for (const credit_t& c : defaultCreditsTable) {
        if (c.x == -1 && c.advance == 1) {
            t += "    " + Text(c.text) + ",\n";
            continue;
        }
        t += "    { text = " + Text(c.text);
        if (c.x != -1) t += ", x = " + std::to_string(c.x);
        if (c.advance != 1) t += ", advance = " + std::to_string(c.advance);
        t += " },\n";
    }
    t += "]\n";

    for (int n = 0; n < SLIDE_COUNT; ++n) {
        // Compared as strings, not as pointers. A mismatch is an error in the tables themselves,
        // hence logic_error.
        if (std::string(photoTable[n].file) != defaultSlideTable[n].file)
            throw std::logic_error("the photographs are not in the slides' order");
    }
    // A chapter is an unbroken run of slides with the same chapter number; a number that came back
    // later would open a second chapter.
    for (int first = 0; first < SLIDE_COUNT;) {
        const int chapter = photoTable[first].chapter;
        int end = first;
        while (end < SLIDE_COUNT && photoTable[end].chapter == chapter) ++end;
        const int song = ChapterSong(first, end);
        t += "\n[[chapter]]\n";
        t += "name = " + TomlString(U32ToUtf8(chapterNames[chapter])) + "\n";
        // Song numbers start at 0 in the tables and at 1 in the manifest.
        t += "song = " + std::to_string(song + 1) + "\n";
        for (int n = first; n < end; ++n) {
            const slide_t& s = defaultSlideTable[n];
            const std::string heading = s.heading;
            // The heading may carry a time on its second line. Without a line break, find gives
            // npos, substr takes the whole text and no time is written.
            const size_t br = heading.find('\n');
            t += "\n[[chapter.slide]]\n";
            t += "photo = " + TomlString(std::string("photos/") + s.file) + "\n";
            t += "heading = " + Text(heading.substr(0, br).c_str()) + "\n";
            if (br != std::string::npos)
                t += "time = " + Text(heading.substr(br + 1).c_str()) + "\n";
            t += "caption = " + Text(s.caption) + "\n";
            if (s.song != song) t += "song = " + std::to_string(s.song + 1) + "\n";
        }
        first = end;
    }
    return t;
}

void WriteDefaultReport(const std::string& dir) {
    const std::filesystem::path root(dir);
    std::filesystem::create_directories(root / "photos");
    std::filesystem::create_directories(root / "music");
    // The same calls and quality as the default content, so the bytes are the same.
    for (int i = 0; i < KW3_PHOTO_COUNT; ++i)
        WriteJPEG((root / "photos" / photoTable[i].file).string(), PaintPhoto(i), 85);
    for (const song_t& s : songTable) WriteModule((root / "music" / s.file).string(), s);
    // The manifest text is built before the file is opened, so an exception from the order check
    // leaves an existing report.toml as it was.
    WriteFile(root / "report.toml", DefaultReportManifest());
}
