#pragma once
// MP4 recorder: H.264 (libx264) + AAC in an MP4 with faststart. Colour conversion (libyuv), the
// video and the sound each run on a thread of their own, the video behind a bounded queue.
// Frames and sample buffers carry clock timestamps (RecordingClock); the file is constant frame
// rate, one frame per 1/fps slot. The file is written under a hidden temporary name in the target
// folder (".<name>.part", locked while written) and renamed to its final name only when complete,
// never over an existing file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelt {

class Mp4Recorder {
  public:
    enum class Mode {
        Blocking,  // fixed-step exports: a commit waits for room, no frame is ever dropped
        Dropping,  // real time: a commit into a full queue drops the frame and counts it
    };

    struct Settings {
        int width = 720;                       // pixels, even
        int height = 1280;                     // pixels, even
        double frameRate = 30.0;               // frames per second of the file
        int sampleRate = 0;                    // Hz; 0 with channels 0: no audio track
        int channels = 0;                      // 1 or 2; 0: no audio track
        int64_t videoBitRate = 5'909'760;      // bits per second
        double keyFrameIntervalSeconds = 3.0;  // a key frame every this many seconds
        Mode mode = Mode::Dropping;
        int queueFrames = 4;              // frames waiting for the encoder at most
        int encoderThreads = 0;           // libx264 threads; 0: the recorder's choice
        std::string preset = "veryfast";  // libx264 speed preset
        int64_t audioBitRate = 128'000;   // bits per second
        // > 0: the recording lasts at most this many seconds of its clock (frames and sound past
        // it are not taken), so the index goes into room kept for it at the file's start: no
        // rewrite of the file to put the index first, and the data can go to disk while recording.
        // 0: no bound; the finished file is rewritten with its index first.
        double maxSeconds = 0;
        // Test seam: when >= 0, the encoded bytes go to this already-open descriptor instead of
        // the temporary file (which is still created, and removed on failure). Never closed here.
        int outputFd = -1;
    };

    struct Result {
        std::string path;  // the finished file; empty on failure
        bool ok = false;
        std::string error;          // why it failed, empty when ok
        int64_t droppedFrames = 0;  // frames dropped because the encoder fell behind
        int64_t frames = 0;         // frames in the file
    };
    using CompletionHandler = std::function<void(const Result&)>;

    // Start recording to `finalPath`. Always returns a recorder; if the file cannot be started
    // the recorder has failed() at once, and the failure is reported through `onComplete`.
    // `onComplete` runs exactly once, on the main thread (MainThread::post).
    static std::unique_ptr<Mp4Recorder> create(const std::string& finalPath, const Settings& settings,
                                               CompletionHandler onComplete);
    ~Mp4Recorder();  // finishes the recording if finish() was not called
    Mp4Recorder(const Mp4Recorder&) = delete;
    Mp4Recorder& operator=(const Mp4Recorder&) = delete;

    // Hand over one frame: premultiplied ARGB32 (native-endian uint32, Cairo's format), rows top
    // down, width x height of the settings, `strideBytes` apart; `timestampNs` from the recording
    // clock. The pixels are converted into the encoder's queue before return, so the caller may reuse
    // them at once. False when the frame was not taken (same slot as the last frame, dropped by a
    // full queue, or the recorder is finished or failed); a frame not taken costs no conversion.
    bool commitFrame(const uint32_t* pixels, int strideBytes, int64_t timestampNs);
    // The same, but the conversion runs on the recorder's own thread while the caller goes on (draws
    // the next frame): the pixels must stay as they are until releasePixels() has returned. The next
    // commit and finishing wait for them too.
    bool commitFrameInBackground(const uint32_t* pixels, int strideBytes, int64_t timestampNs);
    // Returns once the pixels of the last commit have been read.
    void releasePixels();
    // Threads: commits, releasePixels and finish from one thread (the frame loop), commitSamples
    // from one other (the audio thread); that one stops committing before the recorder is destroyed.

    // Hand over `frames` frames of interleaved float samples (channels of the settings); the
    // first buffer's timestamp places the track, later buffers follow by sample count.
    void commitSamples(const float* interleaved, int frames, int64_t timestampNs);
    // Close the file: encodes what is queued, writes the index, renames the file into place and
    // reports completion. Waits for the encoder thread. Calling it again does nothing.
    void finish();
    // The same closing, left to the encoder thread: returns at once, takes no more frames or
    // samples, and reports completion on the main thread when the file is in place. A later
    // finish(), or destroying the recorder, waits for what is left.
    void finishInBackground();

    // Stops at once and removes the temporary file: no video is left, and the completion reports
    // the failure `why`.
    void abandon(const std::string& why);
    // abandon() on every recorder still recording in this process (a stop signal); how many. One
    // already closing in the background is waited for instead: the user stopped it.
    static int abandonAll(const std::string& why);
    // Removes the temporary files in `folder` that no live recording holds (left by a process that
    // was killed); a recording in progress, in this process or another, keeps its own. Returns
    // the paths removed.
    static std::vector<std::string> removeAbandonedFiles(const std::string& folder);

    // Bench seam: sees every picture sent to libx264, in order and repeats included (yuv420p
    // planes Y, U, V with their strides), on the encoder's thread, so that libx264 alone can be timed
    // on exactly what a recording encodes. Set it before recording; an empty one sees nothing.
    using PictureTap =
        std::function<void(const uint8_t* const planes[3], const int strides[3], int width, int height)>;
    static void setPictureTap(PictureTap tap);

    // True once finish() or finishInBackground() has begun closing the file.
    bool closing() const;
    bool failed() const;
    bool finished() const;
    int64_t droppedFrames() const;
    const std::string& finalPath() const;
    const Settings& settings() const;

  private:
    struct Impl;
    explicit Mp4Recorder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelt
