// Frames as pictures: the frame buffer of any mode turned into 24-bit RGB the way a monitor
// shows it, and written as PNG, off the caller's thread; and the capture of a run's frames.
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

// The capture of presented frames (KW3_CAPTURE): every frame the refresh presents, or those
// SetCaptureFrames names, saved as DIR/frame-NNNNNN.png (null or empty: no capture). The
// files are written in the background; the frames of an earlier directory are finished
// first.
void SetCaptureDirectory(const char* dir);

// Limits the capture to some frames: a list of numbers and ranges such as "60,120-180"
// (null or empty: every frame). False when the list cannot be read; nothing changes then.
bool SetCaptureFrames(const char* list);

// The refresh hands over each frame it presents, by number since the refresh clock began.
void CaptureFrame(int64_t frame, const displaystate_t& display);

// Waits until every captured frame is on disk (the program's end waits by itself). False
// when a frame could not be written.
bool FinishCapture();

// width x height x 3 bytes, red, green, blue, each row as RowToRgb (platform/hostvideo.h)
// gives it.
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
    // A nonzero serial (FrameSerial, platform/framewatch.h) equal to the last saved frame's
    // says that the pixels are the same without comparing them.
    bool Save(const std::string& path, const displaystate_t& display, uint64_t serial = 0);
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
    uint64_t lastSerial = 0;
    std::string lastPath;
};

}  // namespace machine
