/*
 * Makes a slide's JPEG from the bytes of a JPEG or PNG picture. The leading bytes choose the
 * decoder, and both decoders deliver the same plain RGB image, which is turned upright, resampled
 * into the frame and encoded again. A JPEG that already has the right form skips everything after
 * decoding and keeps its own bytes. Failures come back as false with a text in error; the JPEG
 * library's jump out of an error is caught within its decoder and turned into the same form.
 */
#include "photo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <system_error>

#include <jpeglib.h>
// After jpeglib.h, which it needs: the message codes.
#include <jerror.h>
#include <png.h>

#include "exif.h"
#include "kw3content/imagefile.h"

namespace {

// A photograph's file may be large, but not without end.
constexpr long MAX_FILE_BYTES = 512L << 20;

struct rgbimage_t {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, three bytes a pixel
};

std::string SizeText(uint64_t w, uint64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

bool CheckSize(uint64_t w, uint64_t h, uint64_t maxPixels, std::string& error) {
    if (w == 0 || h == 0) {
        error = "the picture has no pixels";
        return false;
    }
    // Both sides are limited before they are multiplied, so the product stays below 4.3 thousand
    // million and cannot overflow, and each side fits an int later.
    if (w > 65500 || h > 65500 || w * h > maxPixels) {
        error = "the picture is " + SizeText(w, h) + " pixels, more than the " +
                std::to_string(maxPixels / 1'000'000) + " megapixels a photograph may have";
        return false;
    }
    return true;
}

// --- JPEG ---------------------------------------------------------------------------------

struct jpegerror_t {
    // Must stay the first member: the library knows only the address of mgr, and JpegFail casts
    // that address back to the whole structure.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Stands in for the library's own handler, which would end the process. It must not return, as the
// library does not expect to go on after an error. The text is formatted before the jump, while
// the decoder's state still exists.
[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<jpegerror_t*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// The library goes on after damaged data with grey rows; a slide would show them, so the
// warnings that mean lost picture data end the decoding. The harmless ones (stray bytes
// between segments) pass, silently.
void JpegWarn(j_common_ptr cinfo, int level) {
    // The library passes -1 for a warning and 0 or more for trace messages, which are dropped
    // here.
    if (level >= 0) return;
    int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
        code == JWRN_BOGUS_PROGRESSION || code == JWRN_MUST_RESYNC)
        JpegFail(cinfo);
}

// Values 0 to 255 multiplied as fractions of 255, rounded.
inline uint8_t Mul255(int a, int b) {
    // Divides by 255 without a division. For 200 and 128: 25600 + 128 = 25728, plus 25728 >> 8 =
    // 100 makes 25828, and >> 8 gives 100 (exactly 100.39). 255 times 255 gives 255 again, so full
    // brightness is kept.
    int t = a * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

struct jpegscratch_t {
    std::vector<uint8_t> row;
};

// Everything the decoder changes lives outside this frame (out, scratch, cinfo through its
// pointer), so nothing here is left undefined by the jump back from an error.
bool DecodeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels, rgbimage_t& out,
                jpegscratch_t& scratch, bool& passThrough, int frameMarker, std::string& error) {
    jpeg_decompress_struct cinfo;
    jpegerror_t err;
    // Fills in the default handlers, so the two replacements below have to come after it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegWarn;
    err.message[0] = 0;
    // Set before the first call that can fail, since each later library error lands here. The text
    // was stored by JpegFail, so it outlives the decoder destroyed here.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        error = std::string("damaged JPEG data: ") + err.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The library reads from data in place, so the bytes must stay valid until decoding ends.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!CheckSize(cinfo.image_width, cinfo.image_height, maxPixels, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    bool cmyk = false, inverted = false;
    // The library turns YCbCr into RGB and YCCK into CMYK, but it has no way from CMYK to RGB;
    // that last step is done by hand in the row loop.
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
        case JCS_YCbCr:
        case JCS_RGB: cinfo.out_color_space = JCS_RGB; break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo.out_color_space = JCS_CMYK;
            cmyk = true;
            // Adobe's programs store CMYK inverted, and say so with their marker.
            inverted = cinfo.saw_Adobe_marker;
            break;
        default:
            jpeg_destroy_decompress(&cinfo);
            error = "a JPEG of " + std::to_string(cinfo.num_components) +
                    " components in no colour layout known here";
            return false;
    }
    // Says whether the file's own bytes could serve as the slide. The marker is asked for as well
    // because progressive_mode is also false for extended sequential frames; 0xC0 is the baseline
    // one. Decoding still runs to the end, so damaged data is refused before the bytes are kept.
    passThrough = cinfo.image_width == SLIDE_PHOTO_WIDTH &&
                  cinfo.image_height == SLIDE_PHOTO_HEIGHT && cinfo.num_components == 3 &&
                  cinfo.out_color_space == JCS_RGB && frameMarker == 0xC0 &&
                  !cinfo.progressive_mode && !cinfo.arith_code && cinfo.data_precision == 8;
    // The integer transform does not depend on the machine's floating point, which helps the same
    // input to give the same pixels.
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    const size_t w = cinfo.output_width;
    out.rgb.assign(w * cinfo.output_height * 3, 0);
    scratch.row.assign(w * static_cast<size_t>(cinfo.output_components), 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* dst = &out.rgb[cinfo.output_scanline * w * 3];
        // RGB rows are decoded straight into the picture; grey and CMYK rows go through scratch
        // and are spread to three bytes below. dst has to be worked out before the read, which
        // moves output_scanline on.
        JSAMPROW row = cinfo.out_color_space == JCS_RGB ? dst : scratch.row.data();
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cinfo.out_color_space == JCS_RGB) continue;
        const uint8_t* s = scratch.row.data();
        for (size_t x = 0; x < w; ++x, dst += 3) {
            if (!cmyk) {
                dst[0] = dst[1] = dst[2] = s[x];
                continue;
            }
            const uint8_t* p = s + x * 4;
            if (inverted) {
                // Inverted values already are the light left over, so colour and black are just
                // multiplied: 200 with 128 gives 100. The plain form below stores ink, where 55
                // and 127 mean the same colour: 255 - 55 = 200 and 255 - 127 = 128, again 100.
                dst[0] = Mul255(p[0], p[3]);
                dst[1] = Mul255(p[1], p[3]);
                dst[2] = Mul255(p[2], p[3]);
            } else {
                dst[0] = Mul255(255 - p[0], 255 - p[3]);
                dst[1] = Mul255(255 - p[1], 255 - p[3]);
                dst[2] = Mul255(255 - p[2], 255 - p[3]);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// --- PNG ----------------------------------------------------------------------------------

bool DecodePng(const uint8_t* data, size_t size, uint64_t maxPixels, rgbimage_t& out,
               std::string& error) {
    png_image image;
    // The library's simplified interface wants the structure zeroed and the version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        error = std::string("damaged PNG data: ") + image.message;
        png_image_free(&image);
        return false;
    }
    if (!CheckSize(image.width, image.height, maxPixels, error)) {
        png_image_free(&image);
        return false;
    }
    // Set between the two read calls: it makes the library convert grey, palette and 16-bit
    // pictures to three 8-bit channels, so no case is needed for them here.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
    const png_color white = {255, 255, 255};
    // As the format has no alpha, transparent pixels are blended with white. The 0 asks for rows
    // packed without gaps, which is how rgb is laid out.
    if (!png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr)) {
        error = std::string("damaged PNG data: ") + image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}

// --- turning and fitting ------------------------------------------------------------------

// The picture as it is meant to be seen, for EXIF orientations 2 to 8.
rgbimage_t Upright(const rgbimage_t& in, int orientation) {
    // Works backwards, finding for each output pixel the source pixel that belongs there, so no
    // output pixel is missed. Orientations 5 to 8 swap the sides. For orientation 6 a 4 x 3
    // picture becomes 3 x 4, and its output pixel (0, 0) comes from source (0, 2), the bottom left
    // corner: a quarter turn clockwise.
    const int w = in.width, h = in.height;
    const bool turned = orientation >= 5;
    rgbimage_t out;
    out.width = turned ? h : w;
    out.height = turned ? w : h;
    out.rgb.resize(in.rgb.size());
    for (int dy = 0; dy < out.height; ++dy) {
        uint8_t* dst = &out.rgb[static_cast<size_t>(dy) * out.width * 3];
        for (int dx = 0; dx < out.width; ++dx, dst += 3) {
            int sx = dx, sy = dy;
            switch (orientation) {
                case 2: sx = w - 1 - dx; break;
                case 3: sx = w - 1 - dx, sy = h - 1 - dy; break;
                case 4: sy = h - 1 - dy; break;
                case 5: sx = dy, sy = dx; break;
                case 6: sx = dy, sy = h - 1 - dx; break;
                case 7: sx = w - 1 - dy, sy = h - 1 - dx; break;
                case 8: sx = w - 1 - dy, sy = dx; break;
                default: break;
            }
            const uint8_t* src = &in.rgb[(static_cast<size_t>(sy) * w + sx) * 3];
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    return out;
}

double Lanczos3(double x) {
    x = std::fabs(x);
    // The formula would divide 0 by 0 here; the limit is 1.
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// The taps of one pass: output sample i is the weighted sum of source samples first[i] to
// first[i] + count[i] - 1. Output sample i's centre lies at source position
// offset + (i + 0.5) * step; taps outside the source are left out and the rest renormalised,
// so the edges keep their brightness.
struct taps_t {
    std::vector<int> first, count;
    std::vector<float> weight;  // count[i] weights for each i, in order
    std::vector<size_t> start;  // where output sample i's weights begin
};

taps_t Taps(int outLen, int srcLen, double offset, double step) {
    taps_t t;
    // When shrinking, the filter is stretched by the step so that source pixels between two output
    // centres count too; when enlarging it keeps its own width. Taking 880 pixels to 440 gives
    // step 2 and support 6: output 0 has its centre at 1.0 and taps 0 to 7, of which the last gets
    // weight 0, being 3.25 filter units away.
    const double scale = std::max(step, 1.0);
    const double support = 3.0 * scale;
    std::vector<double> w;
    for (int i = 0; i < outLen; ++i) {
        const double centre = offset + (i + 0.5) * step;
        int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        int hi = std::min(srcLen - 1, static_cast<int>(std::ceil(centre + support)));
        w.clear();
        double sum = 0;
        for (int j = lo; j <= hi; ++j) {
            double k = Lanczos3((j + 0.5 - centre) / scale);
            w.push_back(k);
            sum += k;
        }
        if (w.empty() || std::fabs(sum) < 1e-12) {  // cannot happen with a centre inside
            lo = std::clamp(static_cast<int>(centre), 0, srcLen - 1);
            w.assign(1, 1.0);
            sum = 1.0;
        }
        t.first.push_back(lo);
        t.count.push_back(static_cast<int>(w.size()));
        // Noted before this sample's weights are appended, so it is the index of the first of
        // them.
        t.start.push_back(t.weight.size());
        for (double k : w) t.weight.push_back(static_cast<float>(k / sum));
    }
    return t;
}

// Resamples the whole of src's area (x0, y0, x0 + sw, y0 + sh), in source pixels, to
// ow x oh pixels written into frame at (fx, fy).
void Resample(const rgbimage_t& src, double x0, double y0, double sw, double sh, int ow, int oh,
              std::vector<uint8_t>& frame, int fx, int fy) {
    const taps_t tx = Taps(ow, src.width, x0, sw / ow);
    const taps_t ty = Taps(oh, src.height, y0, sh / oh);
    // Windows move only forward with the sample index, so the first and last ones bound all rows
    // needed. Cropping a 1000 x 2000 picture to cover the frame reads rows 642 to 1358, 717 of the
    // 2000.
    const int rowLo = ty.first.front();
    const int rowHi = ty.first.back() + ty.count.back();  // exclusive
    // Across first, only over the rows the second pass reads.
    std::vector<float> across(static_cast<size_t>(rowHi - rowLo) * ow * 3);
    for (int r = rowLo; r < rowHi; ++r) {
        const uint8_t* line = &src.rgb[static_cast<size_t>(r) * src.width * 3];
        float* dst = &across[static_cast<size_t>(r - rowLo) * ow * 3];
        for (int i = 0; i < ow; ++i) {
            const float* k = &tx.weight[tx.start[i]];
            const uint8_t* s = line + static_cast<size_t>(tx.first[i]) * 3;
            float r0 = 0, g0 = 0, b0 = 0;
            for (int n = 0; n < tx.count[i]; ++n, s += 3) {
                r0 += k[n] * s[0];
                g0 += k[n] * s[1];
                b0 += k[n] * s[2];
            }
            // Kept as unrounded floats: the filter has negative parts, so a value may lie below 0
            // or above 255 until the second pass is done.
            dst[i * 3] = r0;
            dst[i * 3 + 1] = g0;
            dst[i * 3 + 2] = b0;
        }
    }
    std::vector<float> sum(static_cast<size_t>(ow) * 3);
    for (int j = 0; j < oh; ++j) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* k = &ty.weight[ty.start[j]];
        for (int n = 0; n < ty.count[j]; ++n) {
            const float* row = &across[static_cast<size_t>(ty.first[j] + n - rowLo) * ow * 3];
            for (size_t c = 0; c < sum.size(); ++c) sum[c] += k[n] * row[c];
        }
        // The row length is the frame's, not ow, so the target area must lie wholly inside the
        // frame; Fit chooses its sizes and offsets that way.
        uint8_t* dst = &frame[(static_cast<size_t>(fy + j) * SLIDE_PHOTO_WIDTH + fx) * 3];
        // Clamped before the cast, because a sum of 260 would otherwise wrap round to a dark 4.
        for (size_t c = 0; c < sum.size(); ++c)
            dst[c] = static_cast<uint8_t>(std::lround(std::clamp(sum[c], 0.0f, 255.0f)));
    }
}

std::vector<uint8_t> Fit(const rgbimage_t& img, bool contain) {
    // The zeros are the black that stays visible beside a contained picture.
    std::vector<uint8_t> frame(static_cast<size_t>(SLIDE_PHOTO_WIDTH) * SLIDE_PHOTO_HEIGHT * 3, 0);
    const double w = img.width, h = img.height;
    const double sx = SLIDE_PHOTO_WIDTH / w, sy = SLIDE_PHOTO_HEIGHT / h;
    if (contain) {
        const double s = std::min(sx, sy);
        // For 4000 x 3000 the smaller scale is 310 / 3000, giving 413 x 310 with 13 black columns
        // on the left and 14 on the right. The lower bound of 1 matters for very thin pictures:
        // 60000 x 10 would round to a height of 0, and Resample divides by it.
        int ow = std::clamp(static_cast<int>(std::lround(w * s)), 1, SLIDE_PHOTO_WIDTH);
        int oh = std::clamp(static_cast<int>(std::lround(h * s)), 1, SLIDE_PHOTO_HEIGHT);
        Resample(img, 0, 0, w, h, ow, oh, frame, (SLIDE_PHOTO_WIDTH - ow) / 2,
                 (SLIDE_PHOTO_HEIGHT - oh) / 2);
    } else {
        const double s = std::max(sx, sy);
        // The part of the source that fills the frame, in source pixels. For 4000 x 3000 the scale
        // is 0.11, so the full width and the middle 2818.2 rows are used.
        const double cw = SLIDE_PHOTO_WIDTH / s, ch = SLIDE_PHOTO_HEIGHT / s;
        Resample(img, (w - cw) / 2, (h - ch) / 2, cw, ch, SLIDE_PHOTO_WIDTH, SLIDE_PHOTO_HEIGHT,
                 frame, 0, 0);
    }
    return frame;
}

const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

bool BuildSlidePhotoFromBytes(const uint8_t* data, size_t size, bool contain, slidephoto_t& out,
                              std::string& error, uint64_t maxPixels) {
    out = {};
    error.clear();
    const exifinfo_t exif = ReadPictureExif(data, size);
    rgbimage_t img;
    bool passThrough = false;
    // The size is tested before the bytes are looked at, so short or empty input falls through to
    // the last branch.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        jpegscratch_t scratch;
        const int frameMarker = ScanJpegHeader(data, size).frameMarker;
        if (!DecodeJpeg(data, size, maxPixels, img, scratch, passThrough, frameMarker, error))
            return false;
    } else if (size >= sizeof PNG_SIGNATURE &&
               std::memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0) {
        if (!DecodePng(data, size, maxPixels, img, error)) return false;
    } else {
        error = "neither a JPEG nor a PNG picture";
        return false;
    }
    out.exifDate = exif.date;
    // At exactly the frame's size contain and cover come to the same, so contain need not be
    // asked.
    if (passThrough && exif.orientation == 1) {
        out.jpeg.assign(data, data + size);
        return true;
    }
    // Has to come before Fit, which scales and crops by the upright width and height.
    if (exif.orientation != 1) img = Upright(img, exif.orientation);
    std::vector<uint8_t> frame = Fit(img, contain);
    pixels_c p(SLIDE_PHOTO_WIDTH, SLIDE_PHOTO_HEIGHT);
    for (size_t i = 0; i < p.data.size(); ++i)
        p.data[i] = {frame[i * 3], frame[i * 3 + 1], frame[i * 3 + 2], 255};
    try {
        out.jpeg = EncodeJPEG(p, 90);
    } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool BuildSlidePhoto(const std::string& path, bool contain, slidephoto_t& out, std::string& error) {
    out = {};
    std::error_code ec;
    // Opening a directory for reading can succeed on some systems, so it is caught here. A path
    // that does not exist passes on purpose: fopen then gives the precise reason through errno.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        error = "not a file";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = std::string("cannot read the picture: ") + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    // A failed seek or ftell leaves -1, which passes the limit below and ends in the branch that
    // clears ok.
    long size = ok ? std::ftell(f) : -1;
    if (size > MAX_FILE_BYTES) {
        std::fclose(f);
        error = "the file is larger than " + std::to_string(MAX_FILE_BYTES >> 20) +
                " MiB, too large for a photograph";
        return false;
    }
    if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
        bytes.resize(static_cast<size_t>(size));
        // A short read counts as failure, so a file that shrinks meanwhile is refused. An empty
        // file reads 0 of 0 bytes, passes, and is turned down later as no picture.
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    } else {
        ok = false;
    }
    std::fclose(f);
    if (!ok) {
        error = "cannot read the picture";
        return false;
    }
    return BuildSlidePhotoFromBytes(bytes.data(), bytes.size(), contain, out, error);
}
