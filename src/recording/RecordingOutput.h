#pragma once
// The recorder's creation step: names the file after the local time, places it in the app folder
// on the phone's storage and starts the platform's MP4 encoder on it. Also which clock and queue
// a recording uses: the fixed-step clock (exports, tests) reads engine time and never drops a
// frame; the real-time clock (the window) drops frames the encoder cannot take, counting them,
// and reads the time of whatever mixes the sound (the output device's wall time in the window).
#include <chrono>
#include <memory>
#include <string>

#include "platform/media/Mp4Recorder.h"
#include "platform/media/RecordingClock.h"

namespace qelt {

enum class RecordingClockKind {
    Auto,       // real time while an audio output device runs (the window), else fixed step
    FixedStep,  // engine time, blocking queue
    RealTime,   // dropping queue; wall time while an output device takes the sound, else engine time
};

class RecordingOutput {
  public:
    // "recording_yyyy_MM_dd_HH_mm_ss_fff.mp4" for a local time.
    static std::string fileName(std::chrono::system_clock::time_point when);
    // The full path on the phone for a persistent data path: <root>/Corvatel_qelt/<name>.
    static std::string fullPath(const std::string& persistentDataPath, const std::string& name);

    // Creates a recorder writing at once to the app folder (logs the root and "RecordPath" +
    // path). `keyFrameInterval` is in seconds. `timeLimit` (seconds of engine time, 0: none) is when
    // the caller stops the recording at the latest; on the fixed-step clock, whose timestamps are
    // engine time, it bounds the file. Never null: a recorder that cannot start has failed() and
    // reports the failure through `onComplete` on the main thread.
    static std::shared_ptr<Mp4Recorder> createRecorder(int width, int height, float frameRate, int sampleRate,
                                                       int channels,
                                                       Mp4Recorder::CompletionHandler onComplete,
                                                       int videoBitRate, int keyFrameInterval,
                                                       float timeLimit = 0);
    // A new clock of the kind in use, counting from now.
    static std::shared_ptr<RecordingClock> createClock();
    // Ends a recording. On the fixed-step clock the frame waits for the file, so a run stays
    // repeatable; in real time the file is finished off the main thread and the window goes on
    // drawing. Either way the completion arrives on the main thread.
    static void finish(Mp4Recorder& recorder);

    static void setClockKind(RecordingClockKind kind);
    static RecordingClockKind clockKind();
    // The kind Auto resolves to now.
    static bool usesFixedStep();

    // Test seam: encoded bytes go to this open descriptor (e.g. /dev/full); -1 for the file.
    static void setOutputFd(int fd);
};

}  // namespace qelt
