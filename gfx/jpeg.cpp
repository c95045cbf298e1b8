#include "gfx/jpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h expects FILE and size_t to be declared
#include <new>

#include <jerror.h>
#include <jpeglib.h>

#include "app/errorlog.h"
#include "io/binfile.h"
#include "io/binfpaq.h"

static_assert(JPEG_LIB_VERSION == 62, "the decoder is written against the 6b interface");

namespace {

constexpr int32_t JPEG_INPUT_BUFFER = 4096;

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
        ReportError(2, "LoadJPG(binfile&)", "picture too large (%ux%u)", cinfo.image_width,
                    cinfo.image_height);
        return false;
    }
    // Colour and greyscale come out as RGB and one grey channel; CMYK has no RGB output.
    if (cinfo.out_color_space != JCS_RGB && cinfo.out_color_space != JCS_GRAYSCALE) {
        ReportError(2, "LoadJPG(binfile&)", "unsupported colour space (%d components)",
                    cinfo.num_components);
        return false;
    }
    return true;
}

// One row of decoded samples into picture row y as 0xFFRRGGBB. A greyscale picture has one
// sample per pixel, which becomes all three channels.
void StoreRow(const JSAMPLE* row, int components, image_c* picture, int32_t y) {
    uint8_t* p = picture->pixels + static_cast<size_t>(y) * picture->width * 4;
    const int32_t width = picture->width;
    if (components == 3) {
        for (int32_t x = 0; x < width; ++x, p += 4, row += 3) {
            p[0] = row[2];
            p[1] = row[1];
            p[2] = row[0];
            p[3] = 255;
        }
    } else {
        for (int32_t x = 0; x < width; ++x, p += 4, ++row) {
            p[0] = p[1] = p[2] = row[0];
            p[3] = 255;
        }
    }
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
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 cinfo->output_width * components, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        jpeg_read_scanlines(cinfo, row, 1);
        StoreRow(row[0], components, job->picture,
                 static_cast<int32_t>(cinfo->output_scanline) - 1);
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
    ReportError(2, "jpeg decompression", "%s", text);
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
        ReportError(2, "LoadJPG(char*);", "unable to open %s", name);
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
