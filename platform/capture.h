// Frames as pictures: the frame buffer of any mode turned into 24-bit RGB the way a monitor
// shows it, and written as PNG, off the caller's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/hostvideo.h"

namespace machine {

// Calls put(red, green, blue) for each pixel of the frame buffer's row y, left to right, as
// a monitor shows the mode. 5- and 6-bit channels are widened by repeating their top bits,
// so full intensity stays full (31 -> 255). An 8-bit mode shows its index as grey: no
// palette is ever set. The depth is chosen once a row, not once a pixel.
template <class put_t>
void RowToRgb(const displaystate_t& d, int y, put_t put) {
    const uint8_t* row = d.pixels + static_cast<size_t>(y) * d.bytesPerScanLine;
    const auto widen5 = [](unsigned v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
    const auto widen6 = [](unsigned v) { return static_cast<uint8_t>(v << 2 | v >> 4); };
    switch (d.bitsPerPixel) {
        case 32:
        case 24: {
            const int step = d.bitsPerPixel / 8;
            for (int x = 0; x < d.width; ++x) {
                const uint8_t* p = row + x * step;
                put(p[2], p[1], p[0]);
            }
            break;
        }
        case 16:
            for (int x = 0; x < d.width; ++x) {
                const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                put(widen5(v >> 11), widen6((v >> 5) & 63), widen5(v & 31));
            }
            break;
        case 15:
            for (int x = 0; x < d.width; ++x) {
                const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                put(widen5((v >> 10) & 31), widen5((v >> 5) & 31), widen5(v & 31));
            }
            break;
        default:
            for (int x = 0; x < d.width; ++x) put(row[x], row[x], row[x]);
            break;
    }
}

// width x height x 3 bytes, red, green, blue, each row as RowToRgb gives it.
void FrameToRgb(const displaystate_t& display, std::vector<uint8_t>& rgb);

// False (with a message on stderr) when the file cannot be written. The same picture gives
// the same bytes every time.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height);

// Saves frames as PNG files on worker threads behind a bounded queue, so the caller pays
// only for a copy of the frame buffer. A frame equal to the one saved before it (the same
// mode and the same pixels) becomes a hard link to that one's file, or a copy where the
// file system has no links, without being encoded again. The files and their bytes do
// not depend on the number of workers or on timing.
class framewriter_c {
  public:
    framewriter_c() = default;
    ~framewriter_c();  // finishes every queued frame
    framewriter_c(const framewriter_c&) = delete;
    framewriter_c& operator=(const framewriter_c&) = delete;

    // Queues display's frame for path, waiting while the queue is full. False once a write
    // has failed (its message is on stderr): the capture should stop.
    bool Save(const std::string& path, const displaystate_t& display);
    // Waits until every queued frame is on disk, and forgets the last frame, so that the
    // next one is written in full. False when a write failed.
    bool Finish();

  private:
    struct job_t {
        uint64_t seq = 0;
        std::string path;
        displaystate_t display;                             // pixels: those of frame
        std::shared_ptr<const std::vector<uint8_t>> frame;  // null: a link to source
        uint64_t source = 0;
        std::string sourcePath;
    };

    void Work();
    bool Encode(const job_t& job);
    bool Link(const job_t& job);

    std::mutex lock;
    std::condition_variable changed;
    std::deque<job_t> queue;
    std::set<uint64_t> unfinished;                   // encodes queued or running
    std::map<uint64_t, std::vector<job_t>> waiting;  // links, by the encode they wait for
    size_t queuedFrames = 0;                         // encodes in the queue
    std::vector<std::thread> workers;
    size_t busy = 0;
    bool stopping = false;
    bool failed = false;
    uint64_t nextSeq = 0;
    // The last frame saved, by the caller's thread only.
    std::shared_ptr<const std::vector<uint8_t>> lastFrame;
    displaystate_t lastDisplay;
    uint64_t lastSeq = 0;
    std::string lastPath;
};

}  // namespace machine
