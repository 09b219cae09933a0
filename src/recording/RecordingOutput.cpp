#include "recording/RecordingOutput.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/audio/AudioEngine.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "shell/StorageLocations.h"

namespace qelt {
namespace {
// Host settings, written once by the host (or a test) before recordings start.
std::atomic<RecordingClockKind> gClockKind{RecordingClockKind::Auto};
std::atomic<int> gOutputFd{-1};
}  // namespace

std::string RecordingOutput::fileName(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(time_point_cast<system_clock::duration>(when));
    const auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "recording_%04d_%02d_%02d_%02d_%02d_%02d_%03d.mp4", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  int(millis < 0 ? millis + 1000 : millis));
    return text;
}

std::string RecordingOutput::fullPath(const std::string& persistentDataPath, const std::string& name) {
    const std::string root = storageRootFrom(persistentDataPath, Application::externalStorageDirectory());
    std::string path = (std::filesystem::path(root + "/Corvatel_qelt") / name).string();
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::shared_ptr<Mp4Recorder> RecordingOutput::createRecorder(int width, int height, float frameRate,
                                                             int sampleRate, int channels,
                                                             Mp4Recorder::CompletionHandler onComplete,
                                                             int videoBitRate, int keyFrameInterval,
                                                             float timeLimit) {
    const std::string dataPath = Application::persistentDataPath();
    const std::string name = fileName(std::chrono::system_clock::now());
    if (width % 2 != 0 || height % 2 != 0)
        Log::warning("recording size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is odd: an odd resolution might cause the recording to fail");
    // The desktop stands for the phone, so it takes the phone's branch.
    Log::info("storage root: " + storageRootFrom(dataPath, Application::externalStorageDirectory()));
    const std::string path = fullPath(dataPath, name);
    Log::info("RecordPath" + path);

    Mp4Recorder::Settings s;
    s.width = width;
    s.height = height;
    s.frameRate = frameRate;
    s.videoBitRate = videoBitRate;
    s.keyFrameIntervalSeconds = keyFrameInterval;
    s.sampleRate = sampleRate;
    s.channels = channels;
    s.mode = usesFixedStep() ? Mp4Recorder::Mode::Blocking : Mp4Recorder::Mode::Dropping;
    s.outputFd = gOutputFd.load();
    // The stop comes on the frame that reaches the limit, so a second more never cuts a recording.
    // In real time a stalled window lets wall time run ahead of engine time: no bound there.
    if (timeLimit > 0 && s.mode == Mp4Recorder::Mode::Blocking) s.maxSeconds = timeLimit + 1.0;
    return Mp4Recorder::create(path, s, std::move(onComplete));
}

std::shared_ptr<RecordingClock> RecordingOutput::createClock() {
    // The pictures go on the clock the sound is mixed on, so the two stay together: wall time only
    // where an output device takes the sound (the window). Without one the frames mix it, and
    // frames paced in real time (`qelt render --realtime`) drift from the wall on a busy machine.
    if (usesFixedStep() || !AudioEngine::instance().deviceRunning())
        return std::make_shared<RecordingClock>(
            RecordingClock::fromSource([] { return Time::unscaledTime(); }));
    return std::make_shared<RecordingClock>(RecordingClock::realTime());
}

void RecordingOutput::finish(Mp4Recorder& recorder) {
    if (usesFixedStep())
        recorder.finish();
    else
        recorder.finishInBackground();
}

void RecordingOutput::setClockKind(RecordingClockKind kind) {
    gClockKind = kind;
}

RecordingClockKind RecordingOutput::clockKind() {
    return gClockKind;
}

bool RecordingOutput::usesFixedStep() {
    switch (gClockKind.load()) {
        case RecordingClockKind::FixedStep:
            return true;
        case RecordingClockKind::RealTime:
            return false;
        case RecordingClockKind::Auto:
            break;
    }
    return !AudioEngine::instance().deviceRunning();
}

void RecordingOutput::setOutputFd(int fd) {
    gOutputFd = fd;
}

}  // namespace qelt
