// The generated demo song decodes and reads in the range the visualizers are tuned for.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "AudioTestSupport.h"

namespace qelt {
namespace {

TEST(DemoSong, IsTwentySecondsOfMusicWithItsDrumHitsListed) {
    auto clip = AudioClip::loadWhole(std::string(QELT_GENERATED_DIR) + "/demo_song.wav");
    ASSERT_FALSE(clip->failed());
    EXPECT_NEAR(clip->lengthSeconds(), 20.0, 0.001);

    std::ifstream onsets(std::string(QELT_GENERATED_DIR) + "/demo_song_onsets.txt");
    std::map<std::string, int> hits;
    // Starting below zero lets a hit at time 0 pass the order check.
    double time = 0, last = -1;
    std::string drum;
    // Each line holds a time and a drum name. If the file is missing the loop never runs, and the
    // counts below fail at 0.
    while (onsets >> time >> drum) {
        EXPECT_GE(time, last);
        last = time;
        ++hits[drum];
    }
    EXPECT_EQ(hits["kick"], 40);
    EXPECT_EQ(hits["snare"], 20);
    EXPECT_EQ(hits["hihat"], 80);

    test::flushEngine();
    auto v = AudioEngine::instance().createVoice();
    v->setClip(clip);
    v->play();
    float loudest = 0, peak = 0;
    std::vector<float> samples(1600);
    // Sixty steps of 1600 frames cover the song's first two seconds at 48000 Hz. The output read
    // takes exactly one step's frames, so the peak sees every left sample, while the 64-bin
    // spectrum sees only the last 128 frames of each step.
    for (int frame = 0; frame < 60; ++frame) {
        AudioEngine::instance().advance(1600);
        auto s = test::audibleSpectrum(64);
        loudest = std::max(loudest, *std::max_element(s.begin(), s.end()));
        AudioEngine::instance().output(samples.data(), 1600, 0);
        for (float x : samples) peak = std::max(peak, std::abs(x));
    }
    EXPECT_GT(loudest, 0.02f);
    EXPECT_LT(loudest, 0.6f);
    EXPECT_LT(peak, 1.0f);
}

}  // namespace
}  // namespace qelt
