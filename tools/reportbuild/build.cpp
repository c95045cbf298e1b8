/*
 * Turns a report folder into two archives, kw3.pak and kw3.paq. BuildReportArchives works wholly
 * in memory: it parses report.toml, checks the texts against the show's font, reads the songs,
 * converts the photographs, paints the pictures, and hands the collected members to WritePak and
 * WritePaq. Slide texts sit in flat lists filled by CheckTexts and read back by a running slide
 * number, so both must walk chapters and slides in the same order. Errors travel as exceptions up
 * to BuildReport, which turns them into a message and alone touches the output folder.
 */
#include "reportbuild/build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "io/binfpaq.h"
#include "kpaq/archivewriter.h"
#include "kpaq/paqencoder.h"
#include "reportbuild/manifest.h"
#include "reportbuild/paint.h"
#include "reportbuild/photo.h"
#include "reportbuild/songs.h"
#include "reportbuild/text.h"

namespace fs = std::filesystem;

namespace {

using bytes_t = std::vector<uint8_t>;

// Only the ASCII letters change, whatever the locale, so the bytes of a UTF-8 name pass through
// unharmed. Asset names are compared in this form.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The whole file; false with the system's reason.
bool ReadWhole(const fs::path& path, bytes_t& out, std::string& error) {
    std::error_code ec;
    // The two checks come before the open so that a missing path and a folder each get their own
    // words. The message is the reason alone; callers put the file's name in front of it.
    if (!fs::exists(path, ec)) {
        error = "no such file";
        return false;
    }
    if (!fs::is_regular_file(path, ec)) {
        error = "is not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot be read whole";
        return false;
    }
    return true;
}

// The texts, checked and in the show's code page, in the order of the manifest.
struct showtexts_t {
    std::string title;
    std::vector<std::string> headings, times, captions;  // per slide; times "" when none given
    std::vector<reportcredit_t> credits;
    reportwords_t words;
};

// These words stay as code points for the painter, so neither the show's code page nor its font
// limits them here.
std::u32string Words(const manifest_t& m, const placed_t<std::string>& text) {
    std::u32string out;
    std::string why;
    if (!DecodeUtf8(text.value, out, why)) throw ManifestError(m, text.at, why);
    return out;
}

// Converts one line and measures it in the given font. A box of 0 turns the width check off, as
// for the window's title. The error carries the text's place in the manifest.
std::string OneLine(const manifest_t& m, const placed_t<std::string>& text,
                    const fontmetrics_t& font, int box) {
    std::string out, why;
    if (!ToShowText(text.value, font, false, out, why)) throw ManifestError(m, text.at, why);
    const int w = font.Width(out);
    if (box > 0 && w > box)
        throw ManifestError(m, text.at,
                            "\"" + text.value + "\" is " + std::to_string(w) +
                                " px wide; the line has " + std::to_string(box) + " px");
    return out;
}

showtexts_t CheckTexts(const manifest_t& m, const fontmetrics_t& font) {
    showtexts_t t;
    // The window's title needs the code page only: the font never draws it.
    fontmetrics_t anyCode;
    anyCode.advance.fill(1);
    t.title = OneLine(m, m.title, anyCode, 0);
    t.words.title = Words(m, m.title);
    t.words.subtitle = Words(m, m.subtitle);
    t.words.author = Words(m, m.author);
    for (const manifestchapter_t& c : m.chapters) {
        t.words.chapterNames.push_back(Words(m, c.name));
        for (const manifestslide_t& s : c.slides) {
            t.headings.push_back(OneLine(m, s.heading, font, HEADING_BOX_WIDTH));
            // A slide without a time still gets an entry, otherwise the later times would slip
            // onto the wrong slides.
            t.times.push_back(s.time ? OneLine(m, *s.time, font, HEADING_BOX_WIDTH) : "");
            std::string text, wrapped, why;
            // Either step may fail, and both leave their reason in the same string. The wrapped
            // text is what gets counted and stored, since wrapping can add lines to those the
            // manifest has.
            if (!ToShowText(s.caption.value, font, true, text, why) ||
                !WrapText(text, font, CAPTION_BOX_WIDTH, wrapped, why))
                throw ManifestError(m, s.caption.at, why);
            const int lines = CountLines(wrapped);
            if (lines > CAPTION_MAX_LINES)
                throw ManifestError(m, s.caption.at,
                                    std::to_string(lines) +
                                        " lines when wrapped to the caption box; a caption has "
                                        "at most 4");
            t.captions.push_back(wrapped);
        }
    }
    for (const manifestcredit_t& c : m.credits) {
        // A line that starts left of the screen gains no extra room: x = 100 leaves SCREEN_WIDTH -
        // 100 pixels, while x = -20 leaves SCREEN_WIDTH.
        const int room = SCREEN_WIDTH - std::max(c.x, 0);
        reportcredit_t row;
        row.text = OneLine(m, c.text, font, room);
        row.x = static_cast<int16_t>(c.x);
        row.advance = static_cast<uint16_t>(c.advance);
        t.credits.push_back(row);
    }
    return t;
}

// Measures the same font.tga that goes into the archive, so the widths checked here are those of
// the shipped font. The name is matched without regard to case.
fontmetrics_t ShowFont(const std::vector<paintedfile_t>& fixed) {
    for (const paintedfile_t& f : fixed)
        if (Lower(f.name) == "font.tga") {
            fontmetrics_t font;
            std::string why;
            if (!MeasureFontTGA(f.bytes, font, why)) throw std::runtime_error(why);
            return font;
        }
    throw std::runtime_error("the default assets hold no font.tga");
}

struct member_t {
    std::string name;
    bytes_t bytes;
};

// Sorts the caller's list in place, by plain byte order of the names as given, so "P001.JPG" comes
// before a lower-case name. After a failed step the writer gets no further members, and the
// failure is reported once at the end.
bytes_t WritePak(std::vector<member_t>& members) {
    std::sort(members.begin(), members.end(),
              [](const member_t& a, const member_t& b) { return a.name < b.name; });
    memorysink sink;
    pakwriter writer(sink);
    bool ok = writer.begin();
    for (const member_t& m : members) {
        if (m.name.size() >= PAK_NAME) throw std::runtime_error(m.name + ": name too long for PAK");
        ok = ok && writer.add(m.name, static_cast<uint32_t>(m.bytes.size())) &&
             writer.append(m.bytes.data(), m.bytes.size());
    }
    if (!ok || !writer.finish()) throw std::runtime_error("kw3.pak could not be put together");
    // The move has to be written out: a member of a local object is not moved by a plain return,
    // so the whole archive would be copied.
    return std::move(sink.bytes);
}

// Members coded where that makes them smaller, as kw3pack create stores them.
bytes_t WritePaq(std::vector<member_t>& members) {
    // The names change before the sort, because the order must be that of the names as stored.
    for (member_t& m : members) m.name = Upper(m.name);
    std::sort(members.begin(), members.end(),
              [](const member_t& a, const member_t& b) { return a.name < b.name; });
    memorysink sink;
    paqwriter writer(sink);
    bool ok = writer.begin(static_cast<uint32_t>(members.size()));
    bytes_t coded;
    for (const member_t& m : members) {
        if (m.name.size() >= PAQ_NAME)
            throw std::runtime_error(m.name + ": name too long for KPAQ");
        coded.clear();
        // The size is tested first since the encoder takes a signed 32-bit length. If the member
        // is too large or the encoder declines, the raw bytes are stored with flag 0 and both
        // sizes are equal.
        const bool packed =
            m.bytes.size() <= static_cast<size_t>(PAQ_MEMBER_LIMIT) &&
            EncodeMember(m.bytes.data(), static_cast<int32_t>(m.bytes.size()), coded);
        const bytes_t& stored = packed ? coded : m.bytes;
        ok = ok && writer.add(m.name, packed ? PAQ_COMPRESSED : 0, stored.data(),
                              static_cast<uint32_t>(stored.size()),
                              static_cast<uint32_t>(m.bytes.size()));
    }
    if (!ok || !writer.finish()) throw std::runtime_error("kw3.paq could not be put together");
    return std::move(sink.bytes);
}

bool IsJpegName(const std::string& name) {
    const std::string ext = Lower(fs::path(name).extension().string());
    return ext == ".jpg" || ext == ".jpeg";
}

// The permissions a new file would get (mkstemp makes its file private).
mode_t Umask() {
    // The mask can only be read by setting another, so the second call puts the old one back. It
    // belongs to the whole process, not to this thread.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A file written under a hidden name beside its final one, renamed when all is written.
class tempfile_c {
  public:
    // Removes the hidden file unless Commit has cleared the path, so an early return or a failed
    // write leaves no remains.
    ~tempfile_c() {
        if (!path.empty()) ::unlink(path.c_str());
    }
    bool Write(const fs::path& dir, const std::string& name, const bytes_t& bytes,
               std::string& error) {
        // Using the final folder keeps the later rename within one file system. For kw3.pak the
        // pattern is ".kw3.pak.XXXXXX", and mkstemp replaces the X's in this very string.
        std::string pattern = (dir / ("." + name + ".XXXXXX")).string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            error = (dir / name).string() + ": cannot be written: " + std::strerror(errno);
            return false;
        }
        // Set only once the file exists, so the destructor never unlinks a name this object did
        // not create.
        path = pattern;
        final = (dir / name).string();
        size_t done = 0;
        while (done < bytes.size()) {
            // A write may take fewer bytes than offered, so the loop goes on from where it
            // stopped; a call interrupted by a signal is simply repeated.
            const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        // With a mask of 022 the file gets mode 0644. The sync comes before any rename, so the
        // final name is not given to data still waiting to reach the disk.
        const bool ok =
            done == bytes.size() && ::fchmod(fd, 0666 & ~Umask()) == 0 && ::fsync(fd) == 0;
        // Kept before the close, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (!ok) error = final + ": cannot be written: " + std::strerror(err ? err : EIO);
        return ok;
    }
    // Call only after Write has succeeded. The rename replaces an older file of that name in one
    // step, and clearing the path then keeps the destructor away from the result.
    bool Commit(std::string& error) {
        if (::rename(path.c_str(), final.c_str()) != 0) {
            error = final + ": cannot be written: " + std::strerror(errno);
            return false;
        }
        path.clear();
        return true;
    }

  private:
    std::string path, final;
};

}  // namespace

// Takes the EXIF form "2024:03:10 14:05:09" and gives "Sunday, 14:05"; the date serves only to
// find the weekday. Text that does not parse gives "", which the caller treats as no time.
std::string SlideTimeFromExif(const std::string& d) {
    int year, month, day, hour, minute, second;
    char tail;
    // Exactly six conversions must succeed. A seventh means a character was left after the
    // seconds, as in "2024:03:10 14:05:9x", which also has 19 characters.
    if (d.size() != 19 || std::sscanf(d.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &year, &month, &day,
                                      &hour, &minute, &second, &tail) != 6)
        return "";
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || hour > 23 ||
        minute > 59 || hour < 0 || minute < 0)
        return "";
    // Days from 1970-01-01 (a Thursday) by the civil calendar.
    const int y = year - (month <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = static_cast<long>(era) * 146097 + doe - 719468;
    static const char* const weekdays[] = {"Thursday", "Friday",  "Saturday", "Sunday",
                                           "Monday",   "Tuesday", "Wednesday"};
    // The remainder is negative for dates before 1970, so 7 is added: day -1 becomes 6, Wednesday.
    const int weekday = static_cast<int>(((days % 7) + 7) % 7);
    char out[32];
    std::snprintf(out, sizeof out, "%s, %02d:%02d", weekdays[weekday], hour, minute);
    return out;
}

builtreport_t BuildReportArchives(const std::string& folder) {
    const fs::path dir(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw std::runtime_error(folder + ": is not a folder");
    const std::string file = (dir / "report.toml").string();
    bytes_t text;
    std::string why;
    if (!ReadWhole(dir / "report.toml", text, why)) throw std::runtime_error(file + ": " + why);
    const manifest_t m = ParseManifest(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), file);

    const std::vector<paintedfile_t> fixed = DefaultFixedPictures();
    const fontmetrics_t font = ShowFont(fixed);
    // All texts are checked before songs and photographs are read, so a wording mistake shows up
    // before the slower work.
    showtexts_t texts = CheckTexts(m, font);

    builtreport_t out;
    reportdata_t& data = out.data;
    data.title = texts.title;
    data.creditsSong = static_cast<uint8_t>(m.creditsSong);
    data.credits = texts.credits;
    std::vector<member_t> pak, paq;

    for (size_t i = 0; i < m.songs.size(); ++i) {
        bytes_t bytes;
        songformat_t format;
        if (!ReadWhole(dir / m.songs[i].value, bytes, why) || !IdentifySong(bytes, format, why))
            throw ManifestError(m, m.songs[i].at, "\"" + m.songs[i].value + "\": " + why);
        // The number follows the manifest's order from 1, and the extension comes from the format
        // found in the bytes, not from the file's own name.
        const std::string name = "SONG" + std::to_string(i + 1) + "." + SongExtension(format);
        data.songs.push_back(name);
        paq.push_back({name, std::move(bytes)});
    }

    // Every photograph is there before the first one is worked on.
    for (const manifestchapter_t& c : m.chapters)
        for (const manifestslide_t& s : c.slides) {
            const fs::path p = dir / s.photo.value;
            if (!fs::exists(p, ec))
                throw ManifestError(m, s.photo.at, "\"" + s.photo.value + "\": no such file");
            if (!fs::is_regular_file(p, ec))
                throw ManifestError(m, s.photo.at, "\"" + s.photo.value + "\": is not a file");
        }

    size_t n = 0;
    // Holds one entry more than there are chapters, the last being the slide total: chapters of 3
    // and 2 slides give 0, 3, 5.
    data.chapterStarts.push_back(0);
    for (const manifestchapter_t& c : m.chapters) {
        for (const manifestslide_t& s : c.slides) {
            slidephoto_t photo;
            if (!BuildSlidePhoto((dir / s.photo.value).string(), s.contain, photo, why))
                throw ManifestError(m, s.photo.at, "\"" + s.photo.value + "\": " + why);
            char name[16];
            // The twelfth slide of the whole report becomes P012.JPG; numbering does not restart
            // with a chapter.
            std::snprintf(name, sizeof name, "P%03zu.JPG", n + 1);
            std::string heading = texts.headings[n];
            // A time in the manifest wins over the photograph's date. If neither gives one, the
            // heading stays a single line.
            std::string time = s.time ? texts.times[n] : SlideTimeFromExif(photo.exifDate);
            // The time from the photograph is checked like one written out.
            if (!s.time && !time.empty())
                time = OneLine(m, {time, s.photo.at}, font, HEADING_BOX_WIDTH);
            if (!time.empty()) heading += "\n" + time;
            data.slides.push_back({name, heading, texts.captions[n], static_cast<uint8_t>(s.song)});
            pak.push_back({name, std::move(photo.jpeg)});
            ++n;
        }
        data.chapterStarts.push_back(static_cast<uint16_t>(n));
    }

    std::vector<paintedfile_t> painted;
    try {
        painted = PaintReportPictures(texts.words);
    } catch (const std::exception& e) {
        throw std::runtime_error(file + ": the report's words cannot be painted: " + e.what());
    }
    std::map<std::string, bytes_t> pictures;
    // Painted pictures go in after the defaults, so one of the same name, in whatever case,
    // replaces the default.
    for (const paintedfile_t& f : fixed) pictures[Lower(f.name)] = f.bytes;
    for (const paintedfile_t& f : painted) pictures[Lower(f.name)] = f.bytes;
    for (auto& [name, bytes] : pictures) {
        // Stops a default asset from sharing a name with a song, a slide or the report data. The
        // slide test is broad: "pic1.jpg" is refused for its eight characters, while "photo.jpg"
        // passes.
        if (name == "report.dat" || name.rfind("song", 0) == 0 ||
            (name.size() == 8 && name[0] == 'p' && IsJpegName(name)))
            throw std::runtime_error(name + ": a default asset under a name the report uses");
        (IsJpegName(name) ? pak : paq).push_back({name, std::move(bytes)});
    }
    // Must come after the song and slide loops, which fill the data written here.
    paq.push_back({"REPORT.DAT", WriteReportMember(data)});
    out.pak = WritePak(pak);
    out.paq = WritePaq(paq);
    return out;
}

bool BuildReport(const std::string& folder, const std::string& outdir, std::string& error) {
    builtreport_t report;
    try {
        // Built before the output folder is looked at, so a faulty report neither creates the
        // folder nor changes it.
        report = BuildReportArchives(folder);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    const fs::path dir(outdir);
    std::error_code ec;
    const bool existed = fs::exists(dir, ec);
    if (existed && !fs::is_directory(dir, ec)) {
        error = outdir + ": is not a folder";
        return false;
    }
    if (!existed && !fs::create_directories(dir, ec)) {
        error = outdir + ": cannot be made: " + ec.message();
        return false;
    }
    tempfile_c pak, paq;
    // Both files are written in full before the first rename. If the disk fills up during the
    // second write, the archives already in the folder are still the old ones.
    const bool ok = pak.Write(dir, "kw3.pak", report.pak, error) &&
                    paq.Write(dir, "kw3.paq", report.paq, error) && pak.Commit(error) &&
                    paq.Commit(error);
    if (!ok && !existed) fs::remove(dir, ec);
    return ok;
}
