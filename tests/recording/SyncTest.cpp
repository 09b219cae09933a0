// Picture and sound of a recording stay together: a picture that flashes with loudness, fed a
// click track, flashes within one frame of each click in the file.
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "RecordingFixture.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/MainThread.h"
#include "platform/media/AudioCapture.h"
#include "platform/media/CameraCapture.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"

namespace qelt {

// White while the last frame's worth of output reaches the threshold, else black.
class LoudnessFlash : public Component {
  public:
    Ref<Image> target;
    // Used unless a scene sets the field. Clicks peak at 0.8 and the rest of the track is silent,
    // so 0.3 separates the two clearly.
    float threshold = 0.3f;
    void onFrame() override {
        // 1600 values are 48000 / 30, one picture's time at the rates recorded below. The buffer
        // is a member, so after the first frame the resize allocates nothing.
        samples.resize(1600);
        AudioEngine::instance().output(samples.data(), int(samples.size()), 0);
        float peak = 0;
        for (float s : samples) peak = std::max(peak, std::fabs(s));
        target->color = peak >= threshold ? Color::white() : Color{0, 0, 0, 1};
    }
    std::vector<float> samples;
};

// Registered names let a scene set these fields. onFrame() writes through target without a check,
// so it must be set before the first frame.
QELT_COMPONENT(LoudnessFlash, t) {
    t.field("target", &LoudnessFlash::target);
    t.field("threshold", &LoudnessFlash::threshold);
}

namespace test {

// The fixed-step clock of exports, and the real-time one of `qelt render --realtime` (no output
// device: the frames mix the sound) on frames that come slower than real time, as on a busy machine.
struct SyncCase {
    const char* name;
    RecordingClockKind clock;
    std::chrono::milliseconds pause;  // wall time slept after each frame
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << c.name;
}

class SyncTest : public RecordingTest, public ::testing::WithParamInterface<SyncCase> {};

// Records three seconds of the flashing scene, then decodes the finished file with ffmpeg and
// finds flashes and clicks separately in picture and sound, so the comparison covers the whole
// path into the file.
TEST_P(SyncTest, FlashesFollowTheClicksWithinOneFrameAndThePictureLastsAsLongAsTheSound) {
    // Has to precede createClock(), which takes no argument and so depends on the kind set here.
    RecordingOutput::setClockKind(GetParam().clock);
    const std::vector<double> clicks = {0.5, 1.1, 1.8, 2.4};
    std::vector<float> track(size_t(3.0 * 48000) * 2, 0.0f);
    for (double c : clicks)
        for (int i = 0; i < 480; ++i) {  // 10 ms burst
            // Two interleaved channels: the click at 0.5 s starts at sample frame 24000, floats
            // 48000 and 48001. The last burst ends at 2.41 s, inside the 3 s track.
            size_t f = size_t(std::lround(c * 48000)) + size_t(i);
            track[2 * f] = track[2 * f + 1] = (i % 2 ? 0.8f : -0.8f);
        }

    HarnessOptions o;
    o.storage = storage.string();
    o.width = 360;
    o.height = 640;
    harness = std::make_unique<Harness>(o);
    Engine::instance().setSceneFolder(QELT_RECORDING_FIXTURES);
    harness->start("Flash Test");
    harness->frames(2);
    std::filesystem::create_directories(appFolder());
    auto* source = Engine::instance().find("Clicks")->getComponent<AudioSource>();
    source->setClip(AudioClip::fromSamples("clicks", track, 2));

    Mp4Recorder::Result result;
    auto clock = RecordingOutput::createClock();
    // The callback writes through a reference, so result is declared before the recorder and
    // outlives this handle to it.
    auto recorder = RecordingOutput::createRecorder(
        360, 640, 30, 48000, 2, [&](const Mp4Recorder::Result& r) { result = r; }, ReplayCam::kVideoBitRate,
        ReplayCam::kKeyFrameInterval);
    // Both captures get the same clock and recorder, which puts pictures and sound on one
    // timeline. They exist before play(), so the start of the track is not missed.
    auto video = std::make_unique<CameraCapture>(recorder, clock, std::vector<Camera*>{Camera::main()});
    auto sound = std::make_unique<AudioCapture>(recorder, clock, *source, false);
    source->play();
    // 90 frames at 30 per second are 3 s, the length of the track.
    for (int i = 0; i < 90; ++i) {
        harness->frames(1);
        std::this_thread::sleep_for(GetParam().pause);
    }
    // Both captures go before finish(), so neither can feed a recorder that is closing its file.
    sound.reset();
    video.reset();
    recorder->finish();
    harness->frames(1);
    ASSERT_TRUE(result.ok) << result.error;

    auto p = probe(result.path);
    const double videoStart = std::stod(stream(p, "video").value("start_time", "0"));
    const double audioStart = std::stod(stream(p, "audio").value("start_time", "0"));
    const double videoEnd = videoStart + std::stod(stream(p, "video").value("duration", "0"));
    const double audioEnd = audioStart + std::stod(stream(p, "audio").value("duration", "0"));
    EXPECT_NEAR(videoEnd, audioEnd, 1.0 / 30 + 1e-3);
    // Each picture is scaled to a single grey byte, so luma[i] is the brightness of picture i.
    std::string luma =
        commandOutput("ffmpeg -v error -i '" + result.path + "' -vf scale=1:1,format=gray -f rawvideo -");
    std::string pcm = commandOutput("ffmpeg -v error -i '" + result.path + "' -ac 1 -ar 48000 -f f32le -");
    std::vector<float> samples(pcm.size() / 4);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 4);

    std::vector<double> flashes, heard;
    // A flash is a step from dark to bright, timed by its picture: number 15 is 0.5 s after
    // videoStart. The cast matters because char may be signed, which would make white negative.
    for (size_t i = 1; i < luma.size(); ++i)
        if (uint8_t(luma[i]) > 128 && uint8_t(luma[i - 1]) <= 128)
            flashes.push_back(videoStart + double(i) / 30);
    // Each loud sample pushes quietUntil 0.1 s ahead, so a 10 ms burst counts once, at its first
    // loud sample. Clicks lie at least 0.6 s apart and stay separate.
    for (size_t i = 0, quietUntil = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 0.3f) {
            if (i >= quietUntil) heard.push_back(audioStart + double(i) / 48000);
            quietUntil = i + 4800;
        }
    // Equal counts are asserted first because the loop below pairs the lists by index.
    ASSERT_EQ(heard.size(), clicks.size());
    ASSERT_EQ(flashes.size(), clicks.size());
    for (size_t k = 0; k < clicks.size(); ++k)
        EXPECT_LE(std::fabs(flashes[k] - heard[k]), 1.0 / 30 + 1e-3)
            << "click " << k << " heard at " << heard[k] << ", flash at " << flashes[k];
}

// The 45 ms pause is longer than the 33.3 ms a picture lasts, so real-time frames always come
// late; the fixed-step case does not pause.
INSTANTIATE_TEST_SUITE_P(Clocks, SyncTest,
                         ::testing::Values(SyncCase{"FixedStep", RecordingClockKind::FixedStep, {}},
                                           SyncCase{"RealTimeOnASlowMachine", RecordingClockKind::RealTime,
                                                    std::chrono::milliseconds(45)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace test
}  // namespace qelt
