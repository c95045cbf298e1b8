// A report of one's own, end to end: a folder of photographs, texts and songs goes through
// `kw3pack build` and plays in kw3sim. The photographs are painted in flat colours so a
// frame says which slide is on screen; each song is one held tone of its own pitch so the
// captured audio says which song plays.
#if defined(KW3_HAS_KW3PACK) && defined(KW3_HAS_KW3CONTENT)

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/md5.h"
#include "support/photos.h"
#include "support/subprocess.h"
#include "support/testdir.h"
#include "tools/kw3content/trackerformats.h"

namespace fs = std::filesystem;

namespace {

const fs::path BUILD = KW3_BINARY_DIR;
const fs::path SOURCE = KW3_SOURCE_DIR;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    Write(path, std::string(bytes.begin(), bytes.end()));
}

// ---- photographs ---------------------------------------------------------------------

using rgb_t = std::array<uint8_t, 3>;

// A baseline JPEG painted by colour(x, y), in colour or grey, with a camera's EXIF segment
// (the orientation and DateTimeOriginal) when a date is given.
std::vector<uint8_t> Jpeg(int width, int height, bool grey,
                          const std::function<rgb_t(int, int)>& colour, const std::string& date,
                          int orientation = 1) {
    testphotos::jpegmake_t m;
    m.width = width;
    m.height = height;
    m.quality = 90;
    m.components = grey ? 1 : 3;
    if (!date.empty())
        m.exif = testphotos::ExifSegment(testphotos::Tiff(false, orientation, "", date));
    return testphotos::MakeJpeg(m, [&](double u, double v, uint8_t rgb[3]) {
        const rgb_t p = colour(static_cast<int>(u * width), static_cast<int>(v * height));
        std::copy(p.begin(), p.end(), rgb);
    });
}

std::function<rgb_t(int, int)> Flat(rgb_t c) {
    return [c](int, int) { return c; };
}

// ---- songs ---------------------------------------------------------------------------

// One looped sine, 32 samples a cycle, held from the first row: note 48 sounds at
// 8363 / 32 Hz, each 12 notes up doubles it.
module_t Tone(int note) {
    module_t m;
    m.title = "tone " + std::to_string(note);
    m.channels = 4;
    sample_t s;
    s.name = "sine";
    for (int i = 0; i < 512; ++i)
        s.data.push_back(static_cast<int8_t>(std::lround(90 * std::sin(i * 2 * M_PI / 32))));
    s.loopLength = 512;
    m.samples = {s};
    m.patterns.emplace_back(4, 64);
    m.patterns[0].At(0, 0) = {note, 1, 64, FX_NONE, 0};
    m.orders = {0};
    return m;
}

double ToneHz(int note) {
    return 8363.0 / 32 * std::pow(2.0, (note - 48) / 12.0);
}

// ---- the simulated run ---------------------------------------------------------------

std::vector<uint8_t> FramePng(const fs::path& dir, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", number);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (dir / name).c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

rgb_t Pixel(const std::vector<uint8_t>& frame, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

bool Near(rgb_t a, rgb_t b, int tolerance = 24) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

// The left channel of audio.wav (16-bit stereo at 44100 Hz) between two moments.
std::vector<int16_t> Audio(const std::string& wav, double from, double to) {
    std::vector<int16_t> left;
    const size_t first = static_cast<size_t>(from * 44100), last = static_cast<size_t>(to * 44100);
    for (size_t i = first; i < last && 44 + 4 * i + 1 < wav.size(); ++i) {
        const auto lo = static_cast<uint8_t>(wav[44 + 4 * i]);
        const auto hi = static_cast<uint8_t>(wav[44 + 4 * i + 1]);
        left.push_back(static_cast<int16_t>(lo | hi << 8));
    }
    return left;
}

// The pitch of a held tone: upward crossings through a band around zero, per second.
double Pitch(const std::vector<int16_t>& samples) {
    if (samples.empty()) return 0;
    int crossings = 0;
    bool low = samples[0] < 0;
    for (int16_t v : samples) {
        if (low && v > 300) {
            ++crossings;
            low = false;
        } else if (!low && v < -300) {
            low = true;
        }
    }
    return crossings * 44100.0 / static_cast<double>(samples.size());
}

// Which of the tones sounds (index into notes), -1 for none within a semitone.
int WhichTone(double hz, const std::vector<int>& notes) {
    for (size_t i = 0; i < notes.size(); ++i)
        if (hz > 0 && std::abs(std::log2(hz / ToneHz(notes[i]))) < 1.0 / 12)
            return static_cast<int>(i);
    return -1;
}

std::string Script(const fs::path& path,
                   const std::vector<std::pair<double, std::string>>& events) {
    std::ofstream out(path);
    // A click cuts the intro's smear short: the show then starts at kShowStart.
    out << "0.50 down left\n0.55 up left\n";
    for (const auto& [t, e] : events) out << t << " " << e << "\n";
    return path.string();
}

constexpr double kShowStart = 15.0;

// ---- (a) seven photographs in three chapters, three songs ------------------------------

struct slidecase_t {
    const char* file;
    int width, height;
    bool grey;
    rgb_t colour;  // at the probe point of the slide
    const char* date;
    int orientation;
    const char* toml;  // the slide's keys beyond photo
};

const rgb_t ORANGE = {230, 140, 20}, CYAN = {20, 200, 200};

const slidecase_t kSlides[] = {
    {"p0.jpg",
     200,
     150,
     false,
     {200, 40, 40},
     "2024:05:10 11:40:00",
     1,
     "heading = \"Smallest\"\ncaption = \"200 by 150, time from the photograph\"\n"},
    {"p1.jpg",
     4000,
     3000,
     false,
     {40, 170, 60},
     "2024:05:10 12:05:00",
     1,
     "heading = \"Largest\"\ncaption = \"4000 by 3000\"\n"},
    {"p2.jpg",
     1200,
     1600,
     false,
     {40, 60, 200},
     "2024:05:11 09:00:00",
     1,
     "heading = \"Portrait\"\ncaption = \"1200 by 1600, cut to the frame\"\n"},
    // Stored on its side, left half orange: upright, the orange half is on top.
    {"p3.jpg", 1600, 1200, false, ORANGE, "2024:05:11 09:30:00", 6,
     "heading = \"Turned\"\ncaption = \"EXIF orientation 6\"\n"},
    {"p4.jpg",
     640,
     480,
     false,
     {190, 50, 190},
     "2024:05:11 10:00:00",
     1,
     "heading = \"Letterboxed\"\ncaption = \"640 by 480, contained\"\nfit = \"contain\"\n"},
    {"p5.jpg",
     800,
     600,
     true,
     {128, 128, 128},
     "2024:05:12 18:00:00",
     1,
     "heading = \"Grey\"\ncaption = \"one component\"\n"},
    {"p6.jpg",
     300,
     400,
     false,
     {240, 220, 40},
     "2024:05:12 19:00:00",
     1,
     "heading = \"Last\"\ntime = \"Sunday, 19:00\"\ncaption = \"its own song\"\nsong = 2\n"},
};
const int kChapterOf[] = {0, 0, 1, 1, 1, 2, 2};
// The songs: an S3M, an IT and a MOD, a tone each, octaves apart.
const std::vector<int> kNotes = {36, 48, 60};
const int kSongOf[] = {0, 0, 1, 1, 1, 2, 1};  // chapter songs 1, 2, 3 and slide 7's own
constexpr int kCreditsSong = 0;

void WriteSevenPhotoReport(const fs::path& dir) {
    for (const slidecase_t& s : kSlides) {
        std::function<rgb_t(int, int)> paint = Flat(s.colour);
        if (s.orientation == 6)
            paint = [&s](int x, int) { return x < s.width / 2 ? ORANGE : CYAN; };
        Write(dir / "photos" / s.file,
              Jpeg(s.width, s.height, s.grey, paint, s.date, s.orientation));
    }
    Write(dir / "music" / "low.s3m", EncodeS3M(Tone(kNotes[0])));
    Write(dir / "music" / "mid.it", EncodeIT(Tone(kNotes[1])));
    Write(dir / "music" / "high.mod", EncodeMOD(Tone(kNotes[2])));
    std::string t =
        "title = \"Seven Photographs\"\n"
        "subtitle = \"a test report\"\n"
        "author = \"the tests\"\n"
        "songs = [\"music/low.s3m\", \"music/mid.it\", \"music/high.mod\"]\n"
        "credits_song = 1\n"
        "credits = [\"made by the end-to-end test\", { text = \"with thanks\", advance = 2 },\n"
        "           \"to everyone\"]\n";
    const char* const names[] = {"Small", "Large", "Odd"};
    for (int i = 0; i < 7; ++i) {
        if (i == 0 || kChapterOf[i] != kChapterOf[i - 1]) {
            t += "\n[[chapter]]\nname = \"" + std::string(names[kChapterOf[i]]) + "\"\n";
            t += "song = " + std::to_string(kChapterOf[i] + 1) + "\n";
        }
        t += "\n[[chapter.slide]]\nphoto = \"photos/" + std::string(kSlides[i].file) + "\"\n";
        t += kSlides[i].toml;
    }
    Write(dir / "report.toml", t);
}

TEST(OwnReport, SevenPhotographsInThreeChaptersPlayInOrderWithTheirSongsAndCredits) {
    const testdir_t dir;
    const fs::path folder = fs::path(dir.path()) / "trip", out = fs::path(dir.path()) / "out";
    WriteSevenPhotoReport(folder);
    const runresult_t built = RunProgram(
        kw3pack_PATH, "build '" + folder.string() + "' '" + out.string() + "'", dir.path());
    ASSERT_EQ(built.status, 0) << built.out << built.err;

    // The show opens on the last slide of the first chapter and steps on by itself every
    // three seconds or so, wrapping at the end: slides 2 to 7, then 1 and 2 again.
    const double leave = kShowStart + 36, end = leave + 20;
    const fs::path cap = fs::path(dir.path()) / "cap";
    fs::create_directories(cap);
    std::string frames;
    for (int f = 10 * 60; f < static_cast<int>(leave * 60); f += 15)
        frames += std::to_string(f) + ",";
    const int restFrame = static_cast<int>((end - 1) * 60);
    frames += std::to_string(restFrame);
    const std::string script =
        Script(fs::path(dir.path()) / "script.txt", {{leave, "key esc"}, {end, "key space"}});
    const runresult_t run = RunProgram(KW3SIM_PATH, "-posing 2", out.string(),
                                       "KW3_PLAYBACK=" + script + " KW3_CAPTURE=" + cap.string() +
                                           " KW3_CAPTURE_FRAMES=" + frames + " KW3_SIM_LIMIT=200");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("occured"), std::string::npos) << "nothing logged:\n" << run.out;

    // Runs of frames that show one slide, in the order they came.
    struct shown_t {
        int slide, first, last;
    };
    std::vector<shown_t> shown;
    for (int f = 10 * 60; f < static_cast<int>(leave * 60); f += 15) {
        const std::vector<uint8_t> frame = FramePng(cap, f);
        ASSERT_EQ(frame.size(), 640u * 480 * 3) << "frame " << f;
        int slide = -1;
        for (int i = 0; i < 7; ++i)
            if (Near(Pixel(frame, 300, 165), kSlides[i].colour)) slide = i;
        if (slide < 0) continue;
        if (!shown.empty() && shown.back().slide == slide && shown.back().last == f - 15) {
            shown.back().last = f;
        } else {
            shown.push_back({slide, f, f});
        }
    }
    // A fade may pass through a colour for one frame; a slide shows for many.
    std::erase_if(shown, [](const shown_t& s) { return s.last - s.first < 60; });
    std::string order;
    for (const shown_t& s : shown) order += std::to_string(s.slide + 1) + " ";
    ASSERT_GE(shown.size(), 8u) << order;
    const int expected[] = {1, 2, 3, 4, 5, 6, 0, 1};
    for (int i = 0; i < 8; ++i) ASSERT_EQ(shown[i].slide, expected[i]) << "slides shown: " << order;

    // One frame of each slide from the middle of its time on screen, clear of the fades.
    std::map<int, std::vector<uint8_t>> sample;
    for (const shown_t& s : shown)
        if (!sample.count(s.slide))
            sample.emplace(s.slide, FramePng(cap, s.first + (s.last - s.first) / 30 * 15));

    // Fitting: the turned photograph stands upright, the contained one has black bars.
    ASSERT_TRUE(sample.count(3) && sample.count(4));
    EXPECT_TRUE(Near(Pixel(sample[3], 300, 355), CYAN)) << "the lower half of the turned photo";
    EXPECT_TRUE(Near(Pixel(sample[4], 198, 260), {0, 0, 0}, 16)) << "the letterbox's bar";
    EXPECT_TRUE(Near(Pixel(sample[4], 630, 260), {0, 0, 0}, 16)) << "the letterbox's bar";

    // Each slide's song, heard once its fade-in is over.
    const std::string wav = Slurp(cap / "audio.wav");
    ASSERT_GT(wav.size(), 44u);
    for (int i = 0; i < 8; ++i) {
        const double until = shown[i].last / 60.0;
        const double hz = Pitch(Audio(wav, until - 1.2, until - 0.2));
        EXPECT_EQ(WhichTone(hz, kNotes), kSongOf[shown[i].slide])
            << "slide " << shown[i].slide + 1 << " at " << until << " s sounds at " << hz << " Hz";
    }
    const double creditsHz = Pitch(Audio(wav, leave + 5, leave + 7));
    EXPECT_EQ(WhichTone(creditsHz, kNotes), kCreditsSong) << creditsHz << " Hz under the credits";

    // The credits at rest: three lines, the last one at row 240, nothing below it. Their
    // letters are bright and grey where the tinted screen is blue.
    const std::vector<uint8_t> rest = FramePng(cap, restFrame);
    ASSERT_EQ(rest.size(), 640u * 480 * 3);
    auto letters = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 640; ++x) {
                const rgb_t p = Pixel(rest, x, y);
                if (p[0] > 120 && p[0] * 5 >= p[2] * 4) ++n;
            }
        return n;
    };
    EXPECT_GT(letters(236, 270), 20) << "the last credit line";
    EXPECT_GT(letters(140, 236), 40) << "the lines above it";
    EXPECT_EQ(letters(280, 480), 0) << "nothing below the last line";
}

// ---- (b) a manifest with a fault: exit 1, the line named, OUTDIR untouched -------------

TEST(OwnReport, FaultyManifestNamesTheLineAndLeavesOutdirAsItWas) {
    const std::vector<std::string> good = {
        "title = \"Broken\"",     "songs = [\"music/a.s3m\"]",
        "credits = [\"thanks\"]", "[[chapter]]",
        "name = \"One\"",         "song = 1",
        "[[chapter.slide]]",      "photo = \"photos/a.jpg\"",
        "heading = \"Harbour\"",  "caption = \"A caption.\"",
    };
    const struct {
        const char* what;
        int line;  // 1-based: the line replaced, or inserted before when insert
        bool insert;
        const char* text;
        const char* key;  // named in the message
    } cases[] = {
        {"a missing photo", 8, false, "photo = \"photos/missing.jpg\"", "photo"},
        {"an unknown key", 11, true, "colour = \"red\"", "colour"},
        {"a heading too long", 9, false,
         "heading = \"A heading far too long for the narrow box on the left\"", "heading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testdir_t dir;
        const fs::path folder = fs::path(dir.path()) / "report", out = fs::path(dir.path()) / "out";
        Write(folder / "photos" / "a.jpg", Jpeg(440, 310, false, Flat({90, 90, 200}), ""));
        Write(folder / "music" / "a.s3m", EncodeS3M(Tone(48)));
        std::vector<std::string> lines = good;
        if (c.insert)
            lines.insert(lines.begin() + (c.line - 1), c.text);
        else
            lines[static_cast<size_t>(c.line - 1)] = c.text;
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        Write(folder / "report.toml", text);
        // What a previous build left: it must stay as it is.
        Write(out / "kw3.pak", std::string("an older archive"));
        Write(out / "notes.txt", std::string("mine"));

        const runresult_t r = RunProgram(
            kw3pack_PATH, "build '" + folder.string() + "' '" + out.string() + "'", dir.path());
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string n = std::to_string(c.line);
        EXPECT_NE(r.err.find("report.toml"), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.find(":" + n) != std::string::npos ||
                    r.err.find("line " + n) != std::string::npos)
            << "line " << n << " not named: " << r.err;
        EXPECT_NE(r.err.find(c.key), std::string::npos) << r.err;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"kw3.pak", "notes.txt"}));
        EXPECT_EQ(Slurp(out / "kw3.pak"), "an older archive");
        EXPECT_EQ(Slurp(out / "notes.txt"), "mine");

        // The same folder without the fault builds: the fault was what stopped it.
        std::string fixed;
        for (const std::string& l : good) fixed += l + "\n";
        Write(folder / "report.toml", fixed);
        const runresult_t ok = RunProgram(
            kw3pack_PATH, "build '" + folder.string() + "' '" + out.string() + "2'", dir.path());
        EXPECT_EQ(ok.status, 0) << ok.err;
    }
}

// ---- (c) the default show rebuilt from its folder --------------------------------------

// Every frame of a run, streamed raw through a FIFO: the MD5 of the stream with the named
// exception masked, and a CRC of each frame, whole and masked.
struct framedigest_t {
    std::string maskedMd5;
    std::vector<uint32_t> frames, masked;
    runresult_t run;
    std::string audioMd5;
};

// The exception: the chapter markers (8 pixels wide at columns 10 and 155) in the rows
// chapter 4 (the night walk) can place them, 214 to 296: the built-in show holds them at
// a fixed row there, a built report places them by the rule.
constexpr int kMaskTop = 214, kMaskBottom = 297;
constexpr int kMaskColumns[2] = {10, 155};
constexpr int kMarkerWidth = 8;

void RunAndDigest(const fs::path& dataDir, const std::string& script, const fs::path& work,
                  framedigest_t& d) {
    const fs::path fifo = work / "frames.raw";
    fs::create_directories(work / "cap");
    if (mkfifo(fifo.c_str(), 0600) != 0) return;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        md5_t masked;
        std::vector<uint8_t> frame(640 * 480 * 3);
        const auto size = static_cast<std::streamsize>(frame.size());
        while (in.read(reinterpret_cast<char*>(frame.data()), size)) {
            d.frames.push_back(static_cast<uint32_t>(crc32(0, frame.data(), frame.size())));
            for (int y = kMaskTop; y < kMaskBottom; ++y)
                for (int x : kMaskColumns)
                    std::fill_n(&frame[(static_cast<size_t>(y) * 640 + x) * 3], 3 * kMarkerWidth,
                                0);
            d.masked.push_back(static_cast<uint32_t>(crc32(0, frame.data(), frame.size())));
            masked.Add(frame.data(), frame.size());
        }
        d.maskedMd5 = masked.Hex();
    });
    d.run = RunProgram(KW3SIM_PATH, "", dataDir.string(),
                       "KW3_PLAYBACK=" + script + " KW3_CAPTURE_RAW=" + fifo.string() +
                           " KW3_CAPTURE=" + (work / "cap").string() + " KW3_SIM_LIMIT=400");
    // A run that never opened the FIFO would leave the reader waiting for a writer.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    reader.join();
    const std::string wav = Slurp(work / "cap" / "audio.wav");
    md5_t a;
    a.Add(reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
    d.audioMd5 = a.Hex();
}

TEST(OwnReport, DefaultShowRebuiltFromItsFolderShowsTheSameFramesButTheNightWalkMarkers) {
#if defined(__SANITIZE_ADDRESS__)
    // Two whole shows frame by frame take minutes under the sanitizers and check nothing
    // about memory that the seven-photograph run and the whole-run test do not; the plain
    // build compares the frames.
    GTEST_SKIP() << "a comparison of outputs, run in the build without sanitizers";
#endif
    if (!fs::exists(BUILD / "kw3.pak") || !fs::exists(BUILD / "kw3.paq"))
        GTEST_SKIP() << "no default archives in the build";
    const testdir_t dir;
    const fs::path root = dir.path();
    ASSERT_EQ(
        RunProgram(kw3content_PATH, "--report '" + (root / "folder").string() + "'", dir.path())
            .status,
        0);
    const runresult_t built = RunProgram(
        kw3pack_PATH,
        "build '" + (root / "folder").string() + "' '" + (root / "rebuilt").string() + "'",
        dir.path());
    ASSERT_EQ(built.status, 0) << built.err;
    fs::create_directories(root / "builtin");
    fs::copy_file(BUILD / "kw3.pak", root / "builtin" / "kw3.pak");
    fs::copy_file(BUILD / "kw3.paq", root / "builtin" / "kw3.paq");

    // Back from slide 10 to the first, then forward through every slide to the last, the
    // credits in full and a key.
    std::vector<std::pair<double, std::string>> events;
    double t = kShowStart + 1;
    for (int i = 0; i < 9; ++i, t += 1) events.push_back({t, "key left"});
    for (int i = 0; i < 64; ++i, t += 1) events.push_back({t, "key right"});
    events.push_back({t + 1, "key esc"});
    events.push_back({t + 55, "key space"});
    const std::string script = Script(root / "script.txt", events);

    // Both runs at once: each is long, and they share nothing.
    framedigest_t a, b;
    std::thread other([&] { RunAndDigest(root / "builtin", script, root / "run-builtin", a); });
    RunAndDigest(root / "rebuilt", script, root / "run-rebuilt", b);
    other.join();
    for (const auto& [name, d] : {std::pair{"built-in", &a}, std::pair{"rebuilt", &b}}) {
        EXPECT_EQ(d->run.status, 0) << name << "\n" << d->run.out;
        std::cout << name << ": " << d->frames.size() << " frames, md5 with the markers masked "
                  << d->maskedMd5 << ", audio md5 " << d->audioMd5 << "\n";
    }
    ASSERT_GT(a.frames.size(), 60u * 100);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    EXPECT_EQ(a.maskedMd5, b.maskedMd5);
    int differ = 0, first = -1;
    for (size_t i = 0; i < a.frames.size(); ++i) {
        if (a.masked[i] != b.masked[i] && first < 0) first = static_cast<int>(i);
        if (a.frames[i] != b.frames[i]) ++differ;
    }
    EXPECT_EQ(first, -1) << "frame " << first << " differs outside the markers";
    std::cout << differ << " frames differ in the markers alone\n";
    // The exception is real: on the night walk's slides the markers stand elsewhere.
    EXPECT_GT(differ, 0);
    EXPECT_EQ(a.audioMd5, b.audioMd5) << "the same songs at the same moments";
}

// ---- the example in the repository ---------------------------------------------------

TEST(OwnReport, ExampleFolderBuildsAndPlays) {
    const testdir_t dir;
    const fs::path out = fs::path(dir.path()) / "out";
    const runresult_t built = RunProgram(
        kw3pack_PATH,
        "build '" + (SOURCE / "examples" / "coast").string() + "' '" + out.string() + "'",
        dir.path());
    ASSERT_EQ(built.status, 0) << built.err;
    const std::string script =
        Script(fs::path(dir.path()) / "script.txt",
               {{kShowStart + 20, "key esc"}, {kShowStart + 40, "key space"}});
    const runresult_t run = RunProgram(KW3SIM_PATH, "-nosound -posing 2", out.string(),
                                       "KW3_PLAYBACK=" + script + " KW3_SIM_LIMIT=200");
    EXPECT_EQ(run.status, 0) << run.out;
}

}  // namespace

TEST(Md5, DigestsAsMd5sum) {
    const struct {
        std::string text;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const auto& c : cases) {
        md5_t m;
        // In two pieces, across a block's end.
        const size_t half = c.text.size() / 3;
        m.Add(reinterpret_cast<const uint8_t*>(c.text.data()), half);
        m.Add(reinterpret_cast<const uint8_t*>(c.text.data()) + half, c.text.size() - half);
        EXPECT_EQ(m.Hex(), c.md5) << c.text.size();
    }
}

#endif
