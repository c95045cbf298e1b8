// A report's photograph made into a slide: any JPEG or PNG, turned upright as its EXIF says,
// fitted to the show's 440 x 310 frame and stored as the show reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int SLIDE_PHOTO_WIDTH = 440;
constexpr int SLIDE_PHOTO_HEIGHT = 310;
// A larger picture is refused before anything is allocated for it.
constexpr uint64_t SLIDE_PHOTO_MAX_PIXELS = 100'000'000;

struct slidephoto_t {
    std::vector<uint8_t> jpeg;
    // DateTimeOriginal (or DateTime) as "YYYY:MM:DD HH:MM:SS", "" when none.
    std::string exifDate;
};

// Reads a JPEG (grey, RGB/YCbCr, CMYK/YCCK) or PNG (grey, palette, 16-bit; alpha laid over
// white), honours the EXIF orientation and fits the picture to the frame: cover scales it to
// cover the frame and keeps the middle, contain scales it to fit and fills the rest black.
// The resampling is a separable Lanczos-3, widened when shrinking. The result is a baseline
// RGB JPEG of quality 90, the same bytes for the same input. A file that already is a
// baseline 3-component JPEG of exactly 440 x 310 that needs no turning is kept byte for
// byte. Returns false with a one-line reason in error (without the file's name).
bool BuildSlidePhoto(const std::string& path, bool contain, slidephoto_t& out, std::string& error);

// The same for bytes in memory; maxPixels lowers the size limit (the fuzzer's).
bool BuildSlidePhotoFromBytes(const uint8_t* data, size_t size, bool contain, slidephoto_t& out,
                              std::string& error, uint64_t maxPixels = SLIDE_PHOTO_MAX_PIXELS);
