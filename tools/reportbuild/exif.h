// What a photograph's EXIF block says about how to show it: the orientation and the date
// it was taken. Read from the bytes of a JPEG (the APP1 "Exif" segment) or a PNG (the eXIf
// chunk); every offset is checked against the block, so any bytes are safe to give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct exifinfo_t {
    // 1 to 8 as EXIF numbers them (1: as stored; 6: turn a quarter clockwise to show); 1
    // when there is none or it is out of range.
    int orientation = 1;
    // DateTimeOriginal of the Exif sub-IFD, else IFD0's DateTime, as "YYYY:MM:DD HH:MM:SS";
    // "" when neither is there or neither is a real date.
    std::string date;
};

// The TIFF structure of an EXIF block: byte order mark, IFD0, the Exif sub-IFD.
exifinfo_t ParseExif(const uint8_t* tiff, size_t size);

// The segments of a JPEG before its first scan, as far as a photograph's fitting needs them.
struct jpegheader_t {
    int frameMarker = 0;  // the SOF marker's second byte: 0xC0 baseline, 0xC2 progressive...
    const uint8_t* exif = nullptr;  // the TIFF structure of the first APP1 "Exif" segment
    size_t exifSize = 0;
};
jpegheader_t ScanJpegHeader(const uint8_t* data, size_t size);

// The EXIF of a whole JPEG or PNG file; the defaults for any other bytes.
exifinfo_t ReadPictureExif(const uint8_t* data, size_t size);
