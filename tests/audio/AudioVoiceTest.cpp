// Playback state of voices, taps and the clocks that drive the mixer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "AudioTestSupport.h"
#include "platform/audio/Microphone.h"
#include "platform/engine/Log.h"

namespace qelt {
namespace {

AudioEngine& engine() {
    return AudioEngine::instance();
}

// A clip whose every sample is distinct, so a lost, doubled or shifted frame shows.
std::shared_ptr<AudioClip> countingClip(int frames) {
    std::vector<float> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // Counting from i + 1 keeps every sample away from zero, so the clip is never mistaken for
        // silence, and makes the last frame exactly 1. The right channel is the negative of the
        // left, which exposes swapped channels.
        s[2 * i] = float(i + 1) / float(frames);
        s[2 * i + 1] = -float(i + 1) / float(frames);
    }
    return AudioClip::fromSamples("count", s, 2);
}

TEST(Voice, NonLoopingVoiceStopsAtTheClipsEnd) {
    auto v = engine().createVoice();
    v->setClip(countingClip(1000));
    v->play();
    EXPECT_TRUE(v->isPlaying());
    // One frame short of the end the voice must still play; stopping a block early would cut the
    // clip's tail.
    engine().advance(999);
    EXPECT_TRUE(v->isPlaying());
    EXPECT_EQ(v->positionFrames(), 999);
    // Only one of these ten frames comes from the clip and the other nine are silence. The last
    // ten frames of output therefore begin with the final sample, 1000 / 1000, followed by zeros.
    engine().advance(10);
    EXPECT_FALSE(v->isPlaying());
    std::vector<float> last(10);
    engine().voiceOutput(*v, last.data(), 10, 0);
    EXPECT_FLOAT_EQ(last[0], 1.0f);  // the clip's final frame
    EXPECT_EQ(last[1], 0.0f);
}

TEST(Voice, LoopingVoiceWrapsToTheStart) {
    auto v = engine().createVoice();
    v->setClip(countingClip(1000));
    v->setLoop(true);
    v->play();
    // 2500 frames are two full passes and 500 frames of a third. The position names the next frame
    // to play, so the two newest outputs are frames 498 and 499, with the values 499/1000 and
    // 500/1000.
    engine().advance(2500);
    EXPECT_TRUE(v->isPlaying());
    EXPECT_EQ(v->positionFrames(), 500);
    std::vector<float> out(2);
    engine().voiceOutput(*v, out.data(), 2, 0);
    EXPECT_FLOAT_EQ(out[0], 499.0f / 1000.0f);
    EXPECT_FLOAT_EQ(out[1], 500.0f / 1000.0f);
}

TEST(Voice, PlayStartsFromTheBeginningAndStopHalts) {
    auto v = engine().createVoice();
    v->setClip(countingClip(1000));
    v->play();
    engine().advance(300);
    // A second play() on a voice already running rewinds it at once, before any mixing. The single
    // frame mixed next must be the clip's first.
    v->play();
    EXPECT_EQ(v->positionFrames(), 0);
    engine().advance(1);
    std::vector<float> out(1);
    engine().voiceOutput(*v, out.data(), 1, 0);
    EXPECT_FLOAT_EQ(out[0], 1.0f / 1000.0f);
    v->stop();
    EXPECT_FALSE(v->isPlaying());
    engine().advance(10);
    EXPECT_FALSE(v->isPlaying());
}

// play() must leave the voice stopped when there is nothing to play, so code that waits for
// isPlaying() to turn false does not hang.
TEST(Voice, NoClipOrEmptyClipNeverPlays) {
    auto v = engine().createVoice();
    v->play();
    EXPECT_FALSE(v->isPlaying());
    v->setClip(AudioClip::empty("nothing"));
    v->play();
    EXPECT_FALSE(v->isPlaying());
    engine().advance(100);
    EXPECT_FALSE(v->isPlaying());
}

TEST(Voice, SettingsReadBack) {
    auto v = engine().createVoice();
    EXPECT_FALSE(v->loop());
    EXPECT_FALSE(v->mute());
    EXPECT_FLOAT_EQ(v->volume(), 1.0f);
    // A volume above 1 is clamped when it is set, so it reads back as 1 and not as 2.
    v->setVolume(2.0f);
    EXPECT_FLOAT_EQ(v->volume(), 1.0f);
    v->setBypassEffects(true);
    v->setBypassListenerEffects(true);
    EXPECT_TRUE(v->bypassEffects());
    EXPECT_TRUE(v->bypassListenerEffects());
    EXPECT_EQ(engine().sampleRate(), 48000);
    EXPECT_EQ(engine().speakerMode(), 2);
    EXPECT_EQ(Microphone::capturePosition(), 0);
}

class Taps : public ::testing::TestWithParam<bool> {};

// A tap gets the voice's sound after volume but before mute, so the expected values are the same
// for both parameter values. It also keeps receiving frames, as silence, once the clip has ended.
TEST_P(Taps, ReceiveEveryMixedFrameExactlyOnceMutedOrNot) {
    const bool muted = GetParam();
    const int length = 5000;
    auto v = engine().createVoice();
    v->setClip(countingClip(length));
    v->setVolume(0.5f);
    v->setMute(muted);
    std::vector<float> got;
    int calls = 0;
    // The lambda writes to locals by reference, so the tap has to be removed before they go out of
    // scope. A failed ASSERT inside it only leaves the lambda, not the test.
    int id = v->addTap([&](const float* data, int frames, int channels) {
        ASSERT_EQ(channels, 2);
        got.insert(got.end(), data, data + frames * channels);
        ++calls;
    });
    v->play();
    int total = 0;
    // The sizes add up to 7308 frames. The clip's 5000 end inside the 4100 block, 3393 frames in,
    // so that one block holds both sound and silence.
    for (int n : {1600, 7, 4100, 1, 1600}) {
        engine().advance(n);
        total += n;
    }
    v->removeTap(id);
    // Mixing on after the removal proves that the tap is gone: these 1600 frames must not show up
    // in the size check below.
    engine().advance(1600);
    ASSERT_EQ(got.size(), size_t(total) * 2);
    for (int i = 0; i < total; ++i) {
        float expected = i < length ? 0.5f * float(i + 1) / length : 0.0f;
        ASSERT_FLOAT_EQ(got[2 * i], expected) << "frame " << i;
        ASSERT_FLOAT_EQ(got[2 * i + 1], -expected) << "frame " << i;
    }
    // A lower bound, because a large advance may reach the tap in several calls.
    EXPECT_GE(calls, 5);
}

INSTANTIATE_TEST_SUITE_P(MuteFlag, Taps, ::testing::Bool());

TEST(Engine, ListenerTapSeesTheAudibleMix) {
    auto a = engine().createVoice();
    auto b = engine().createVoice();
    a->setClip(countingClip(100));
    b->setClip(countingClip(100));
    // The second voice plays the same clip but is muted, so it must add nothing to what the
    // listener's tap hears.
    b->setMute(true);
    a->play();
    b->play();
    std::vector<float> got;
    int id =
        engine().addTap([&](const float* d, int frames, int) { got.insert(got.end(), d, d + 2 * frames); });
    engine().advance(100);
    engine().removeTap(id);
    ASSERT_EQ(got.size(), 200u);
    // Index 198 is the left sample of frame 99, the clip's last, with the value 100 / 100.
    EXPECT_FLOAT_EQ(got[198], 1.0f);
}

TEST(Engine, NullDeviceMixesAtWallClockSpeed) {
    auto v = engine().createVoice();
    v->setClip(countingClip(48000 * 60));  // outlasts any stall of a loaded machine
    v->play();
    uint64_t before = engine().mixedFrames();
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(engine().startDevice(AudioDeviceKind::Null), AudioDeviceKind::Null);
    EXPECT_TRUE(engine().deviceRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Control calls and read-outs go on while the device thread mixes.
    v->setVolume(0.3f);
    v->play();
    std::vector<float> s(512);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(engine().voiceSpectrum(*v, s.data(), 512, 0, FftWindow::Rectangular));
        // A NaN would fail this comparison too, so it also catches a broken read-out while the
        // device thread is writing.
        for (float m : s) ASSERT_LE(m, 1.0f);
    }
    engine().stopDevice();
    // Measured after stopDevice(), so it covers all the time in which the device could have mixed.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    uint64_t mixed = engine().mixedFrames() - before;
    // Paced by the wall clock: never ahead of it (one block of slack), and not far behind.
    EXPECT_GT(mixed, uint64_t(48000 * 0.2));
    // The lower bound is 9600 frames, although the device ran for at least 0.3 s, which leaves
    // room for a slow start. The upper bound allows 4800 frames beyond the measured time.
    EXPECT_LT(mixed, uint64_t(48000 * (elapsed + 0.1)));
    EXPECT_TRUE(v->isPlaying());
}

TEST(Engine, SdlDeviceThatCannotOpenFallsBackToNullWithOneLogLine) {
    // Set before the device starts, because SDL reads the variable when it opens its audio. It is
    // cleared again below so that later tests in this process do not inherit it.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Log::clear();
    // startDevice() returns the kind that really runs, which is how a caller learns of the
    // fallback.
    EXPECT_EQ(engine().startDevice(AudioDeviceKind::Sdl), AudioDeviceKind::Null);
    engine().stopDevice();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(Log::texts().size(), 1u);
    EXPECT_TRUE(Log::contains("no sound output"));
}

}  // namespace
}  // namespace qelt
