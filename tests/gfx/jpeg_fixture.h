// JPEG files made in memory with libjpeg's own compressor, and the library's own decode of
// them through its memory source as the reference to compare with.
#pragma once

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

struct jpegspec_t {
    int width = 64;
    int height = 48;
    int quality = 85;
    bool progressive = false;
    int restartRows = 0;  // restart interval in MCU rows, 0 for none
    int components = 3;   // 3 colour, 1 greyscale, 4 CMYK
    int appLength = 0;    // an APP5 segment of this many bytes, 0 for none
    uint32_t seed = 1;
    bool fullChroma = false;  // 4:4:4: no subsampling of the colour components
};

// Smooth gradients with a little noise, as a photograph looks to the coder.
inline std::vector<uint8_t> MakeJpeg(const jpegspec_t& s) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(s.width);
    c.image_height = static_cast<JDIMENSION>(s.height);
    c.input_components = s.components;
    c.in_color_space = s.components == 1 ? JCS_GRAYSCALE : s.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, s.quality, TRUE);
    if (s.fullChroma) {
        for (int i = 0; i < c.num_components; ++i) {
            c.comp_info[i].h_samp_factor = 1;
            c.comp_info[i].v_samp_factor = 1;
        }
    }
    if (s.progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = s.restartRows;
    jpeg_start_compress(&c, TRUE);
    if (s.appLength > 0) {
        std::vector<JOCTET> app(static_cast<size_t>(s.appLength));
        for (size_t i = 0; i < app.size(); ++i) app[i] = static_cast<JOCTET>(i * 7 + 3);
        jpeg_write_marker(&c, JPEG_APP0 + 5, app.data(), static_cast<unsigned>(app.size()));
    }
    std::vector<JSAMPLE> row(static_cast<size_t>(s.width) * s.components);
    uint32_t noise = s.seed;
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < s.width; ++x) {
            for (int k = 0; k < s.components; ++k) {
                noise = noise * 1664525u + 1013904223u;
                const int smooth =
                    (x * (255 - 60 * k)) / (s.width + 1) + (y * (100 + 50 * k)) / (s.height + 1);
                const int v = smooth / 2 + 40 + static_cast<int>(noise >> 28) - 8;
                row[static_cast<size_t>(x) * s.components + k] =
                    static_cast<JSAMPLE>(v < 0     ? 0
                                         : v > 255 ? 255
                                                   : v);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return file;
}

// A colour JPEG whose pixel (x, y) is what pixel(x, y, rgb) stores into rgb[0..2].
inline std::vector<uint8_t> RgbJpeg(int width, int height, int quality,
                                    const std::function<void(int, int, JSAMPLE*)>& pixel) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < width; ++x) pixel(x, y, &row[static_cast<size_t>(x) * 3]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return file;
}

// The library's own decode through its memory source: output_components samples per
// pixel, rows top-down. fileComponents is the number of components the file codes.
struct jpegreference_t {
    int width = 0, height = 0, components = 0, fileComponents = 0;
    std::vector<uint8_t> samples;
};

struct jpeglibraryerror_t {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

inline void JpegLibraryFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<jpeglibraryerror_t*>(cinfo->err)->jump, 1);
}

// Where the rows go when not into out.samples: given out with its sizes set, a block of
// width x height x components bytes.
using jpegplace_t = uint8_t* (*)(void* context, const jpegreference_t& out);

// Decodes size bytes at data with the output colour space space (JCS_UNKNOWN: the
// library's default) into out.samples, or where place puts them. False, and out emptied,
// when the library refuses the file. Nothing with a destructor lives in this frame, since
// a library error jumps back into it.
inline bool LibraryDecode(const uint8_t* data, size_t size, J_COLOR_SPACE space,
                          jpegreference_t& out, jpegplace_t place = nullptr,
                          void* context = nullptr) {
    jpeg_decompress_struct d;
    jpeglibraryerror_t err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegLibraryFail;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&d);
        out.width = out.height = out.components = out.fileComponents = 0;
        out.samples.clear();
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    if (space != JCS_UNKNOWN) d.out_color_space = space;
    jpeg_start_decompress(&d);
    out.width = static_cast<int>(d.output_width);
    out.height = static_cast<int>(d.output_height);
    out.components = d.output_components;
    out.fileComponents = d.num_components;
    const size_t stride = static_cast<size_t>(out.width) * out.components;
    uint8_t* base = nullptr;
    if (place) {
        base = place(context, out);
    } else {
        out.samples.resize(stride * out.height);
        base = out.samples.data();
    }
    while (d.output_scanline < d.output_height) {
        // As many rows a call as the library gives at once.
        JSAMPROW rows[4];
        const JDIMENSION first = d.output_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(4, d.output_height - first);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = base + (first + i) * stride;
        jpeg_read_scanlines(&d, rows, n);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

inline jpegreference_t ReferenceDecode(const std::vector<uint8_t>& file) {
    jpegreference_t r;
    LibraryDecode(file.data(), file.size(), JCS_UNKNOWN, r);
    return r;
}

// A JPEG file of a folder and its bytes.
struct jpegfile_t {
    std::string path;
    std::vector<uint8_t> bytes;
};

// The JPEG files of dir (the build's generated content, say) in name order, whatever the
// case of their extension; none when dir is missing.
inline std::vector<jpegfile_t> JpegFilesIn(const std::string& dir) {
    std::vector<std::filesystem::path> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::string ext = e.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".jpg") names.push_back(e.path());
    }
    std::sort(names.begin(), names.end());
    std::vector<jpegfile_t> files;
    for (const auto& name : names) {
        std::ifstream in(name, std::ios::binary);
        files.push_back({name.string(), std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>())});
    }
    return files;
}
