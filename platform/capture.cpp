#include "platform/capture.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/boot.h"
#include "platform/failure.h"
#include "platform/framewatch.h"

namespace machine {
namespace {

std::string captureDir;
std::vector<std::pair<int64_t, int64_t>> captureFrames;  // inclusive ranges; empty: all

// Ends with the program, after the frames still queued are written.
framewriter_c& Writer() {
    static framewriter_c writer;
    return writer;
}

bool Captured(int64_t frame) {
    if (captureFrames.empty()) return true;
    for (const auto& [first, last] : captureFrames) {
        if (frame >= first && frame <= last) return true;
    }
    return false;
}

}  // namespace

void SetCaptureDirectory(const char* dir) {
    Writer().Finish();
    captureDir = dir ? dir : "";
}

bool FinishCapture() {
    return Writer().Finish();
}

bool SetCaptureFrames(const char* list) {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    const char* p = list ? list : "";
    while (*p) {
        char* end = nullptr;
        const long long first = std::strtoll(p, &end, 10);
        if (end == p || first < 0) return false;
        long long last = first;
        p = end;
        if (*p == '-') {
            last = std::strtoll(p + 1, &end, 10);
            if (end == p + 1 || last < first) return false;
            p = end;
        }
        ranges.emplace_back(first, last);
        if (*p == ',') {
            ++p;
        } else if (*p) {
            return false;
        }
    }
    captureFrames = std::move(ranges);
    return true;
}

void CaptureFrame(int64_t frame, const displaystate_t& display) {
    if (captureDir.empty() || !Captured(frame)) return;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(frame));
    if (!Writer().Save(captureDir + name, display, FrameSerial(display))) {
        captureDir.clear();  // one message, not one per frame
    }
}

void FrameToRgb(const displaystate_t& d, std::vector<uint8_t>& rgb) {
    rgb.assign(static_cast<size_t>(d.width) * d.height * 3, 0);
    if (!d.graphics || !d.pixels) return;
    uint8_t* out = rgb.data();
    for (int y = 0; y < d.height; ++y) {
        RowToRgb(d, y, [&](uint8_t r, uint8_t g, uint8_t b) {
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out += 3;
        });
    }
}

// libpng's failures end in a jump back into WritePng; one for want of memory is no write
// error but the end of the run. Per thread: the workers write side by side.
thread_local bool pngLackedMemory = false;

// "Out of memory", or zlib's "insufficient memory" as libpng passes it on; it may come as a
// warning first and end in another error.
void NoteLackOfMemory(png_const_charp message) {
    if (message && std::strstr(message, "memory")) pngLackedMemory = true;
}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    NoteLackOfMemory(message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message) {
    NoteLackOfMemory(message);
}

bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        SurroundingsFailed("KW3_CAPTURE", "cannot write %s: %s", path.c_str(),
                           std::strerror(errno));
        return false;
    }
    pngLackedMemory = false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // Neither is made without memory.
    if (!ok) pngLackedMemory = true;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Frames are many and alike; speed matters more than size. One fixed filter instead
        // of trying all five on every row: "up" turns the flat areas and repeated rows of a
        // screen into zeros, which runs of one byte code well enough.
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, Z_RLE);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fclose(file) != 0) ok = false;
    if (!ok && pngLackedMemory) {
        OutOfMemory("KW3_CAPTURE");
    } else if (!ok) {
        SurroundingsFailed("KW3_CAPTURE", "writing %s failed", path.c_str());
    }
    return ok;
}

// --- framewriter_c -------------------------------------------------------------------------

namespace {

bool SameFrame(const displaystate_t& a, const displaystate_t& b) {
    return a.graphics == b.graphics && a.mode == b.mode && a.width == b.width &&
           a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
           a.bytesPerScanLine == b.bytesPerScanLine;
}

size_t FrameBytes(const displaystate_t& d) {
    return d.graphics && d.pixels && d.height > 0 && d.bytesPerScanLine > 0
               ? static_cast<size_t>(d.height) * static_cast<size_t>(d.bytesPerScanLine)
               : 0;
}

// Jobs waiting beyond the running ones: enough to ride out a slow write, few enough that a
// fast producer waits instead of filling memory with frames.
constexpr size_t QUEUED_PER_WORKER = 2;

// A worker's job, with memory running out taken as the end of the run: no exception may
// leave a worker's thread, and the program's thread ends the run at its next service point.
template <typename job_f>
bool Caught(job_f job) {
    try {
        return job();
    } catch (...) {
        if (!LackOfMemory(std::current_exception())) throw;
        OutOfMemory("KW3_CAPTURE");
        return false;
    }
}

size_t WorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
}

}  // namespace

framewriter_c::~framewriter_c() {
    Finish();
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& t : workers) t.join();
}

bool framewriter_c::Save(const std::string& path, const displaystate_t& display, uint64_t serial) {
    job_t job;
    job.path = path;
    job.display = display;
    const size_t bytes = FrameBytes(display);
    const bool repeat = lastFrame && SameFrame(display, lastDisplay) &&
                        lastFrame->size() == bytes &&
                        ((serial != 0 && serial == lastSerial) || bytes == 0 ||
                         std::memcmp(lastFrame->data(), display.pixels, bytes) == 0);
    std::unique_lock<std::mutex> guard(lock);
    if (failed) return false;
    if (workers.empty()) {
        const size_t n = WorkerCount();
        for (size_t i = 0; i < n; ++i) workers.emplace_back([this] { Work(); });
    }
    // Only frames to encode hold pixels; a repeat costs no room.
    if (!repeat) {
        changed.wait(guard,
                     [&] { return failed || queuedFrames < QUEUED_PER_WORKER * workers.size(); });
    }
    if (failed) return false;
    job.seq = nextSeq++;
    if (repeat) {
        job.source = lastSeq;
        job.sourcePath = lastPath;
    } else {
        guard.unlock();
        auto copy = std::make_shared<std::vector<uint8_t>>(display.pixels, display.pixels + bytes);
        guard.lock();
        job.frame = copy;
        job.display.pixels = copy->data();
        unfinished.insert(job.seq);
        ++queuedFrames;
        lastFrame = std::move(copy);
        lastDisplay = display;
        lastSeq = job.seq;
        lastPath = path;
    }
    if (serial != 0 || !repeat) {
        lastSerial = serial;
    }
    queue.push_back(std::move(job));
    guard.unlock();
    changed.notify_all();
    return true;
}

bool framewriter_c::Finish() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return queue.empty() && busy == 0; });
    lastFrame.reset();
    lastPath.clear();
    return !failed;
}

void framewriter_c::Work() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [&] { return stopping || !queue.empty(); });
        if (queue.empty()) return;  // stopping, and nothing left
        job_t job = std::move(queue.front());
        queue.pop_front();
        if (!job.frame && unfinished.count(job.source)) {
            // Its file is still being written: the worker writing it makes the link after.
            waiting[job.source].push_back(std::move(job));
            continue;
        }
        ++busy;
        bool ok = true;
        std::vector<job_t> links;
        if (job.frame) {
            --queuedFrames;
            changed.notify_all();  // room in the queue
            const bool skip = failed;
            guard.unlock();
            if (!skip) ok = Caught([&] { return Encode(job); });
            guard.lock();
            unfinished.erase(job.seq);
            const auto w = waiting.find(job.seq);
            if (w != waiting.end()) {
                links = std::move(w->second);
                waiting.erase(w);
            }
        } else {
            links.push_back(std::move(job));
        }
        for (const job_t& link : links) {
            if (!ok || failed) break;
            guard.unlock();
            ok = Caught([&] { return Link(link); });
            guard.lock();
        }
        if (!ok) failed = true;
        --busy;
        changed.notify_all();
    }
}

bool framewriter_c::Encode(const job_t& job) {
    std::vector<uint8_t> rgb;
    FrameToRgb(job.display, rgb);
    // A file of that name from an earlier run may be a link to another frame's file; it is
    // replaced, not written through.
    ::unlink(job.path.c_str());
    return WritePng(job.path, rgb.data(), job.display.width, job.display.height);
}

bool framewriter_c::Link(const job_t& job) {
    ::unlink(job.path.c_str());
    if (::link(job.sourcePath.c_str(), job.path.c_str()) == 0) return true;
    std::ifstream in(job.sourcePath, std::ios::binary);
    std::ofstream out(job.path, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    if (in && out) return true;
    SurroundingsFailed("KW3_CAPTURE", "cannot write %s as a copy of %s", job.path.c_str(),
                       job.sourcePath.c_str());
    return false;
}

}  // namespace machine
