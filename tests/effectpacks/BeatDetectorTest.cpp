// The beat detector, measured: F-measures per kind with a 50 ms tolerance on the demo song and on
// drum patterns made here (a bass line and noise under them), the latency from an onset in the sound
// to the handler call, and the handler slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "DrumPatterns.h"
#include "platform/audio/AudioEngine.h"
#include "platform/effectpacks/BeatDetector.h"
#include "platform/engine/Engine.h"

namespace qelt::test {
namespace {

constexpr BeatKind kKinds[] = {BeatKind::Energy, BeatKind::Kick, BeatKind::Snare, BeatKind::HiHat};

void report(const std::string& what, const std::vector<Onset>& found, const std::vector<Onset>& truth) {
    for (BeatKind k : kKinds) {
        Score s = score(found, truth, k);
        std::printf("%-28s %-6s F %.3f  precision %.3f  recall %.3f  (%d hits, %d found)\n", what.c_str(),
                    beatKindName(k), s.f(), s.precision(), s.recall(), s.truth, s.found);
    }
}

TEST(BeatDetection, FindsTheDemoSongsDrums) {
    auto truth = demoSongTruth();
    ASSERT_EQ(truth.size(), 140u);
    auto found = analyse(demoSongMono());
    report("demo song", found, truth);
    EXPECT_GE(score(found, truth, BeatKind::Kick).f(), 0.9);
    EXPECT_GE(score(found, truth, BeatKind::Snare).f(), 0.9);
    EXPECT_GE(score(found, truth, BeatKind::HiHat).f(), 0.8);
}

const Pattern kPatterns[] = {
    {"rock 100 bpm", 100, "x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", 0.003f, 8, 1},
    {"funk 112 bpm, sixteenth hats", 112, "x..x..x...x..x..", "....x..x.x..x...", "xxxxxxxxxxxxxxxx", 0.005f,
     8, 2},
    {"half time 140 bpm, -40 dB noise", 140, "x.........x.....", "........x.......", "x.xxx.x.x.xxx.x.",
     0.01f, 8, 3},
    {"four on the floor 128 bpm", 128, "x...x...x...x...", "....x.......x...", "..x...x...x...x.", 0.003f, 8,
     4},
};

TEST(BeatDetection, FindsTheDrumsOfSynthesizedPatterns) {
    for (const Pattern& p : kPatterns) {
        Song song = synthesize(p);
        auto found = analyse(mono(song.stereo));
        report(p.name, found, song.truth);
        EXPECT_GE(score(found, song.truth, BeatKind::Kick).f(), 0.9) << p.name;
        EXPECT_GE(score(found, song.truth, BeatKind::Snare).f(), 0.9) << p.name;
        EXPECT_GE(score(found, song.truth, BeatKind::HiHat).f(), 0.8) << p.name;
    }
}

// The detector in a scene, fed by the mixer as frames run.
class Detector : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::reset();
        AudioEngine::instance().advance(2 * AudioEngine::kHistoryFrames);
        Engine::instance().createScene("beats");
        enabledAt = AudioEngine::instance().mixedFrames();
        detector = Engine::instance().activeScene()->addRoot("AudioBeat")->addComponent<BeatDetector>();
        detector->handler = [this](const BeatEvent& e) {
            events.push_back(e);
            dispatched.push_back(double(AudioEngine::instance().mixedFrames()) / 48000);
        };
        frame(1600);
    }
    void TearDown() override {
        voice.reset();
        Engine::reset();
    }
    // Plays `stereo` from the next mixed frame; returns that frame's time in seconds.
    double play(const std::vector<float>& stereo) {
        voice = AudioEngine::instance().createVoice();
        voice->setClip(AudioClip::fromSamples("drums", stereo, 2));
        voice->play();
        return double(AudioEngine::instance().mixedFrames()) / 48000;
    }
    void frame(int samples) {
        AudioEngine::instance().advance(samples);
        Engine::instance().step(float(samples) / 48000);
    }
    std::vector<Onset> heard(double start) const {
        std::vector<Onset> out;
        for (const BeatEvent& e : events) out.push_back({e.seconds - start, e.kind});
        return out;
    }

    uint64_t enabledAt = 0;  // the mixer frame the detector started listening at
    BeatDetector* detector = nullptr;
    std::shared_ptr<AudioVoice> voice;
    std::vector<BeatEvent> events;
    std::vector<double> dispatched;
};

TEST_F(Detector, CallsItsHandlerWithinTwoFramesOfEachDrumAt30Fps) {
    Song song = synthesize(kPatterns[0]);
    const double start = play(song.stereo);
    for (int i = 0; i < int(song.stereo.size() / 2 / 1600) + 1; ++i) frame(1600);
    double worst = 0;
    for (BeatKind k : {BeatKind::Kick, BeatKind::Snare, BeatKind::HiHat}) {
        EXPECT_GE(score(heard(start), song.truth, k).f(), 0.9) << beatKindName(k);
        double kindWorst = 0;
        for (const Onset& hit : song.truth) {
            if (hit.kind != k) continue;
            for (size_t i = 0; i < events.size(); ++i)
                if (events[i].kind == k && std::abs(events[i].seconds - start - hit.seconds) <= 0.05)
                    kindWorst = std::max(kindWorst, dispatched[i] - start - hit.seconds);
        }
        std::printf("%-6s latency from the onset in the sound to the handler: at most %.1f ms\n",
                    beatKindName(k), kindWorst * 1000);
        worst = std::max(worst, kindWorst);
    }
    // Two frames at 30 fps; onsets of this pattern fall on frame boundaries and halfway between.
    EXPECT_LE(worst, 2.0 / 30 + 1e-6);
    for (const BeatEvent& e : events) EXPECT_EQ(e.sender, detector);
}

// Frames of uneven length, as the real-time clock gives them: every sample is analysed once, so the
// detector hears exactly what an analysis of the whole song in one go finds.
TEST_F(Detector, HearsEverySampleOnceWhateverTheFrameLengths) {
    Song song = synthesize(kPatterns[1]);
    const double start = play(song.stereo);
    const int lengths[] = {1600, 1000, 2213, 7, 0, 3100, 1600, 1599};
    int mixed = 0;
    for (int i = 0; mixed < int(song.stereo.size() / 2); ++i) {
        frame(lengths[i % 8]);
        mixed += lengths[i % 8];
    }
    // The same stream in one go: the silence the detector heard before the song, then the song.
    std::vector<float> stream(size_t(std::llround(start * 48000) - enabledAt), 0.0f);
    auto m = mono(song.stereo);
    stream.insert(stream.end(), m.begin(), m.end());
    auto offline = analyse(stream);
    const double lead = double(stream.size() - m.size()) / 48000;
    auto live = heard(start);
    ASSERT_EQ(live.size(), offline.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(live[i].kind, offline[i].kind) << i;
        EXPECT_NEAR(live[i].seconds, offline[i].seconds - lead, 1e-9) << i;
    }
    EXPECT_EQ(detector->skippedFrames(), 0u);
}

TEST_F(Detector, TheOneHandlerSlotIsReplacedAndDisablingStopsTheReports) {
    int first = 0, second = 0;
    detector->handler = [&](const BeatEvent&) { ++first; };
    detector->handler = [&](const BeatEvent&) { ++second; };
    Song song = synthesize(kPatterns[3]);
    play(song.stereo);
    for (int i = 0; i < 60; ++i) frame(1600);
    EXPECT_EQ(first, 0);
    EXPECT_GT(second, 10);
    detector->setEnabled(false);
    const int before = second;
    for (int i = 0; i < 60; ++i) frame(1600);
    EXPECT_EQ(second, before);
    // Enabled again it starts from the present, not from the audio it missed.
    detector->setEnabled(true);
    frame(1600);
    EXPECT_LE(second - before, 2);
}

}  // namespace
}  // namespace qelt::test
