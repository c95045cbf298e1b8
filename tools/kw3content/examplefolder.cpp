// examples/coast: the small report folder a newcomer reads first. Its photographs are
// painted pictures of the default show cut and scaled to sizes a camera or phone would
// not give, so that the builder's fitting shows; its song is a default one, written as IT.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "imagefile.h"
#include "photos.h"
#include "reportfolder.h"
#include "songs.h"

namespace {

// The width and height are those of the finished JPEG. Cut derives its crop from their ratio, so
// no crop rectangle is stored.
struct examplephoto_t {
    const char* file;
    int painting;  // index into the default photographs
    int width, height;
};

// The manifest below names the same files under photos/, so a renamed entry has to be changed
// there too.
const examplephoto_t examplePhotos[] = {
    {"train.jpg", 0, 320, 240},    {"bay.jpg", 4, 240, 320},     {"cliffs.jpg", 44, 400, 300},
    {"morning.jpg", 52, 360, 240}, {"sunset.jpg", 62, 300, 225},
};

// The middle of the painting at the photograph's shape, scaled bilinearly to its size.
pixels_c Cut(const pixels_c& src, int width, int height) {
    // cw and ch are the crop window in source pixels. It starts as the whole source and only one
    // side shrinks: a 400x300 source cut to 240x320 has 1.33 > 0.75, so cw becomes 300 * 240 / 320
    // = 225 and ch stays 300.
    double cw = src.width, ch = src.height;
    if (cw / ch > static_cast<double>(width) / height)
        cw = ch * width / height;
    else
        ch = cw * height / width;
    // Centres the window; in the example above x0 is (400 - 225) / 2 = 87.5 and y0 is 0.
    const double x0 = (src.width - cw) / 2, y0 = (src.height - ch) / 2;
    pixels_c out(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Maps pixel centres to pixel centres, hence the half added before scaling and taken
            // off after it. In that example column 0 reads from 87.5 + 0.5 * 225 / 240 - 0.5 =
            // 87.47. When enlarging, the outermost samples would fall just outside the source, and
            // the clamp holds them on its edge.
            const double sx = std::clamp(x0 + (x + 0.5) * cw / width - 0.5, 0.0, src.width - 1.0);
            const double sy = std::clamp(y0 + (y + 0.5) * ch / height - 0.5, 0.0, src.height - 1.0);
            // Stopping at width - 2 keeps ix + 1 inside the source. On the right edge sx is width
            // - 1, so fx becomes 1 and the last column counts fully. The source must be at least
            // two pixels wide and high.
            const int ix = std::min(static_cast<int>(sx), src.width - 2);
            const int iy = std::min(static_cast<int>(sy), src.height - 2);
            const double fx = sx - ix, fy = sy - iy;
            // Taking a pointer to member lets one blend serve all three colours. The weights add
            // up to 1, so the rounded result stays within 0 to 255.
            auto mix = [&](uint8_t rgba8_t::*channel) {
                const double top =
                    src.At(ix, iy).*channel * (1 - fx) + src.At(ix + 1, iy).*channel * fx;
                const double bottom =
                    src.At(ix, iy + 1).*channel * (1 - fx) + src.At(ix + 1, iy + 1).*channel * fx;
                return static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            };
            rgba8_t& p = out.At(x, y);
            p.r = mix(&rgba8_t::r);
            p.g = mix(&rgba8_t::g);
            p.b = mix(&rgba8_t::b);
            p.a = 255;
        }
    }
    return out;
}

}  // namespace

std::string ExampleReportManifest() {
    // In a raw string the backslashes of \n and \" reach the file unchanged, as escapes for the
    // TOML reader to resolve.
    return R"(# A small report: build it with
#     kw3pack build examples/coast out/
# and play it with KW3_DATADIR=out build/kw3report (or build/kw3sim).
title = "A Week on the Coast"
subtitle = "Five days in May"
author = "The Hikers"
songs = ["music/calm.it"]
credits = [
    "photographs by The Hikers",
    "music made by kw3content",
    { text = "thanks to", advance = 2 },
    { text = "Ada", x = 150 },
    { text = "for the map", x = 300, advance = 0 },
    "see you next year!",
]

[[chapter]]
name = "Arrival"
song = 1

  [[chapter.slide]]
  photo = "photos/train.jpg"
  heading = "The coast line"
  time = "Monday, 09:15"
  caption = "The little train along the shore, the peaks still white."

  [[chapter.slide]]
  photo = "photos/bay.jpg"
  heading = "Above the bay"
  time = "Monday, 12:30"
  caption = "A portrait photograph: the builder cuts it to the frame.\nThis caption keeps its own line break."

[[chapter]]
name = "The Hills"
song = 1

  [[chapter.slide]]
  photo = "photos/cliffs.jpg"
  heading = "Over the cliffs"
  time = "Tuesday, 22:40"
  caption = "Stars over the ridge. A caption that is too long for one line of the box is wrapped at a space by the builder, as this one is."

  [[chapter.slide]]
  photo = "photos/morning.jpg"
  heading = "The morning after"
  caption = "No time here and no date in the photograph: the heading has one line."

  [[chapter.slide]]
  photo = "photos/sunset.jpg"
  heading = "The way home"
  time = "Friday, 19:05"
  caption = "Letterboxed, not cut: this slide says fit = \"contain\"."
  fit = "contain"
)";
}

void WriteExampleReport(const std::string& dir) {
    const std::filesystem::path root(dir);
    // The directories come first because opening a file for writing does not create them. Existing
    // ones are accepted, so a second run overwrites the files in place.
    std::filesystem::create_directories(root / "photos");
    std::filesystem::create_directories(root / "music");
    for (const examplephoto_t& p : examplePhotos)
        WriteJPEG((root / "photos" / p.file).string(),
                  Cut(PaintPhoto(p.painting), p.width, p.height), 75);
    // Works on a copy, so the changed format does not reach the shared song table.
    song_t calm = songTable[1];
    calm.format = SONG_IT;
    WriteModule((root / "music" / "calm.it").string(), calm);
    std::ofstream f(root / "report.toml", std::ios::binary | std::ios::trunc);
    f << ExampleReportManifest();
    // Closing before the test flushes the buffer, so a full disk shows up here; the destructor
    // would swallow that error.
    f.close();
    if (!f) throw std::runtime_error("cannot write " + (root / "report.toml").string());
}
