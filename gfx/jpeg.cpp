#include "gfx/jpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h expects FILE and size_t to be declared
#include <new>

#include <jerror.h>
#include <jpeglib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define KW3_AVX2 __attribute__((target("avx2")))
#endif

#include "base/errorlog.h"
#include "gfx/image.h"
#include "io/binfile.h"
#include "io/binfpaq.h"

static_assert(JPEG_LIB_VERSION == 62, "the decoder is written against the 6b interface");

namespace {

// The library decodes Huffman data on its fast path only while some kilobytes of input are
// buffered; pieces of 4096 bytes would leave most of a picture to the slow one.
constexpr int32_t JPEG_INPUT_BUFFER = 65536;

struct binfile_source_mgr {
    jpeg_source_mgr pub;
    binfile* stream;
    JOCTET* buffer;
    boolean startOfFile;
};

// The library's error manager with the way back into LoadJPG beside it.
struct jpeg_recovery_mgr {
    jpeg_error_mgr pub;
    std::jmp_buf recovery;
};

// Everything a decode changes lives here, in the caller's frame rather than the one that
// calls setjmp, so nothing read after a jump can have been held in a register.
struct jpeg_job_t {
    jpeg_decompress_struct cinfo;
    jpeg_recovery_mgr err;
    binfile* stream;
    image_c* picture;
};

void InitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<binfile_source_mgr*>(cinfo->src)->startOfFile = TRUE;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    binfile_source_mgr* src = reinterpret_cast<binfile_source_mgr*>(cinfo->src);
    int32_t n = src->stream->read(src->buffer, JPEG_INPUT_BUFFER);
    if (n <= 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A cut file ends in an end-of-image marker, so the decoder finishes the picture.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(n);
    src->startOfFile = FALSE;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Refusals of our own, made after the header and before the library allocates for the
// picture. Returns false with the reason logged.
bool Acceptable(const jpeg_decompress_struct& cinfo) {
    const int64_t bytes = int64_t{cinfo.image_width} * cinfo.image_height * 4;
    if (bytes > JPEG_MAX_PICTURE_BYTES) {
        ReportError(ERR_FAILURE, "LoadJPG(binfile&)", "picture too large (%ux%u)",
                    cinfo.image_width, cinfo.image_height);
        return false;
    }
    // Colour and greyscale come out as RGB and one grey channel; CMYK has no RGB output.
    if (cinfo.out_color_space != JCS_RGB && cinfo.out_color_space != JCS_GRAYSCALE) {
        ReportError(ERR_FAILURE, "LoadJPG(binfile&)", "unsupported colour space (%d components)",
                    cinfo.num_components);
        return false;
    }
    return true;
}

// One row of decoded samples as 0xFFRRGGBB pixels: the definition of the store. A
// greyscale picture has one sample per pixel, which becomes all three channels.
void StoreRowPlain(const JSAMPLE* row, int components, uint8_t* p, int32_t from, int32_t width) {
    if (components == 3) {
        row += 3 * from;
        p += 4 * from;
        for (int32_t x = from; x < width; ++x, p += 4, row += 3) {
            p[0] = row[2];
            p[1] = row[1];
            p[2] = row[0];
            p[3] = 255;
        }
    } else {
        row += from;
        p += 4 * from;
        for (int32_t x = from; x < width; ++x, p += 4, ++row) {
            p[0] = p[1] = p[2] = row[0];
            p[3] = 255;
        }
    }
}

#if defined(KW3_AVX2)

// The same store eight pixels at a time with a byte shuffle; returns the pixels done, the
// rest is left to the plain store. Every load stays inside the row of samples.
KW3_AVX2 int32_t StoreRowAvx2(const JSAMPLE* row, int components, uint8_t* p, int32_t width) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t x = 0;
    if (components == 3) {
        // Each half takes four sample triples to four pixels.
        const __m256i order =
            _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5,
                             4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
        // One load of 32 samples; its dwords 0-3 and 3-6 go to the two halves, samples
        // 0-15 and 12-27.
        const __m256i halves = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
        for (; 3 * x + 32 <= 3 * width; x += 8) {
            const __m256i in = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 3 * x)), halves);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 4 * x),
                                _mm256_or_si256(_mm256_shuffle_epi8(in, order), opaque));
        }
    } else {
        const __m256i order = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1,
                                               4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
        for (; x + 8 <= width; x += 8) {
            // Eight samples in both halves; the shuffle takes the low four for the first
            // half and the high four for the second.
            const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x));
            const __m256i in = _mm256_broadcastsi128_si256(eight);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 4 * x),
                                _mm256_or_si256(_mm256_shuffle_epi8(in, order), opaque));
        }
    }
    return x;
}

#endif  // KW3_AVX2

// One row of decoded samples into picture row y.
void StoreRow(const JSAMPLE* row, int components, image_c* picture, int32_t y) {
    uint8_t* p = picture->pixels + static_cast<size_t>(y) * picture->width * 4;
    const int32_t width = picture->width;
    int32_t done = 0;
#if defined(KW3_AVX2)
    if (VectorRowsEnabled()) done = StoreRowAvx2(row, components, p, width);
#endif
    StoreRowPlain(row, components, p, done, width);
}

// The whole decode between the recovery point and the end. No object with a destructor
// lives in this frame or in any frame a library error can jump over.
image_c* Decode(jpeg_job_t* job) {
    jpeg_decompress_struct* cinfo = &job->cinfo;
    cinfo->err = jpeg_std_error(&job->err.pub);
    job->err.pub.output_message = JpegLogMessage;
    job->err.pub.error_exit = JpegErrorExit;
    if (setjmp(job->err.recovery)) {
        delete job->picture;
        job->picture = nullptr;
        jpeg_destroy_decompress(&job->cinfo);
        job->stream->close();
        return nullptr;
    }
    jpeg_create_decompress(cinfo);
    jpeg_binfile_src(cinfo, job->stream);
    jpeg_read_header(cinfo, TRUE);
    if (!Acceptable(*cinfo)) {
        jpeg_destroy_decompress(cinfo);
        job->stream->close();
        return nullptr;
    }
    jpeg_start_decompress(cinfo);

    job->picture = new (std::nothrow) image_c(static_cast<int32_t>(cinfo->output_width),
                                              static_cast<int32_t>(cinfo->output_height), 32);
    if (job->picture && !job->picture->pixels) {
        delete job->picture;
        job->picture = nullptr;
    }
    // Without a picture, finishing now ends in the library's "too few scanlines" error,
    // which is logged and comes back through the recovery point.
    if (!job->picture) jpeg_finish_decompress(cinfo);

    const int components = cinfo->output_components;
    // As many rows a call as the library makes at once (two for pictures whose colours are
    // stored at half height): asked for one, it would make both and copy one out.
    const auto batch = static_cast<JDIMENSION>(
        cinfo->rec_outbuf_height > 1 && cinfo->rec_outbuf_height <= 4 ? cinfo->rec_outbuf_height
                                                                      : 1);
    // The rows start one byte past an aligned address: on aligned rows the library's vector
    // colour conversion writes around the cache, and reading the row back would then wait
    // for memory.
    const size_t stride =
        (static_cast<size_t>(cinfo->output_width) * components + 63) / 64 * 64 + 64;
    auto* block = static_cast<JSAMPLE*>((*cinfo->mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, stride * batch + 64));
    JSAMPLE* const base = block + ((1 - reinterpret_cast<uintptr_t>(block)) & 15);
    JSAMPROW rows[4];
    for (JDIMENSION r = 0; r < batch; ++r) rows[r] = base + r * stride;
    while (cinfo->output_scanline < cinfo->output_height) {
        const auto first = static_cast<int32_t>(cinfo->output_scanline);
        const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, batch);
        for (JDIMENSION r = 0; r < got; ++r) {
            StoreRow(rows[r], components, job->picture, first + static_cast<int32_t>(r));
        }
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    job->stream->close();
    return job->picture;
}

}  // namespace

void JpegLogMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    ReportError(ERR_FAILURE, "jpeg decompression", "%s", text);
}

void JpegErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<jpeg_recovery_mgr*>(cinfo->err)->recovery, 1);
}

void jpeg_binfile_src(j_decompress_ptr cinfo, binfile* stream) {
    // A source of another kind left in the record is not reused: its layout differs.
    if (!cinfo->src || cinfo->src->init_source != InitSource) {
        binfile_source_mgr* src = static_cast<binfile_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(binfile_source_mgr)));
        src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, JPEG_INPUT_BUFFER));
        cinfo->src = &src->pub;
    }
    binfile_source_mgr* src = reinterpret_cast<binfile_source_mgr*>(cinfo->src);
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->stream = stream;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}

image_c* LoadJPG(const char* name) {
    binfile* stream = OpenAsset(name);
    if (!stream) {
        ReportError(ERR_FAILURE, "LoadJPG(char*);", "unable to open %s", name);
        return nullptr;
    }
    stream->control(CTL_SETBUFFER, nullptr, 65536);
    image_c* picture = LoadJPG(*stream);
    delete stream;
    return picture;
}

image_c* LoadJPG(binfile& stream) {
    jpeg_job_t job{};
    job.stream = &stream;
    return Decode(&job);
}
