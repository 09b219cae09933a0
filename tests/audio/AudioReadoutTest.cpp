// Spectrum and output-sample read-outs of the listener and of single voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioTestSupport.h"
#include "platform/audio/SharedReadouts.h"

namespace qelt {
namespace {

using test::binCentre;
using test::flushEngine;

AudioEngine& engine() {
    return AudioEngine::instance();
}

// The clip goes in before play(), because a voice without a clip does not start. No frame sounds
// until the next advance(), so a caller can still change the voice first.
std::shared_ptr<AudioVoice> playing(std::shared_ptr<AudioClip> clip, float volume = 1.0f) {
    auto v = engine().createVoice();
    v->setClip(std::move(clip));
    v->setVolume(volume);
    v->play();
    return v;
}

struct BinCase {
    int bins;
    int bin;
};

class SineAtBinCentre : public ::testing::TestWithParam<BinCase> {};

// An N-bin spectrum looks at 2N frames, so a tone at a bin centre fits a whole number of cycles
// into it and leaks nothing into its neighbours. With 8 bins and bin 3 the tone is 3 * 48000 / 16
// = 9000 Hz, exactly 3 cycles in 16 frames.
TEST_P(SineAtBinCentre, ReadsOneWithRectangularWindow) {
    auto [bins, bin] = GetParam();
    flushEngine();
    // The clip is longer than the advance (232 frames against 116 for 8 bins), so the analysed
    // frames hold only the running tone, with no silence at either end.
    auto v = playing(test::sineClip(binCentre(bin, bins), 1.0f, 4 * bins + 200));
    engine().advance(2 * bins + 100);
    auto s = test::audibleSpectrum(bins);
    EXPECT_NEAR(s[bin], 1.0f, 0.01f);
    EXPECT_LT(s[bin + 1], 0.01f);
    EXPECT_LT(s[bin - 1], 0.01f);
    // Both channels carry the tone.
    EXPECT_NEAR(test::audibleSpectrum(bins, FftWindow::Rectangular, 1)[bin], 1.0f, 0.01f);
}

// Each bin needs a neighbour on both sides, since the test reads bin - 1 and bin + 1. A new case
// must keep the bin between 1 and bins - 2.
INSTANTIATE_TEST_SUITE_P(BinCounts, SineAtBinCentre,
                         ::testing::Values(BinCase{8, 3}, BinCase{16, 5}, BinCase{32, 9}, BinCase{64, 5},
                                           BinCase{512, 37}, BinCase{8192, 1000}));

TEST(Spectrum, BlackmanHarrisLeaksFarLessIntoDistantBins) {
    flushEngine();
    const int bins = 64;
    // Bin 10.5 lies halfway between two bins, at 3937.5 Hz. The 128 analysed frames then hold 10.5
    // cycles, and the break where the window's ends meet spreads energy over the whole spectrum.
    auto v = playing(test::sineClip(binCentre(10.5, bins), 1.0f, 4 * bins));
    engine().advance(3 * bins);
    auto rect = test::audibleSpectrum(bins, FftWindow::Rectangular);
    auto bh = test::audibleSpectrum(bins, FftWindow::BlackmanHarris);
    // The search starts at bin 25, more than 14 bins above the tone, so that the main peak and its
    // near slopes do not count as leakage.
    float rectFar = *std::max_element(rect.begin() + 25, rect.end());
    float bhFar = *std::max_element(bh.begin() + 25, bh.end());
    EXPECT_GT(rectFar, 5e-3f);
    EXPECT_LT(bhFar, 1e-4f);
    // The tone itself still reads near its amplitude (scalloping costs at most a few dB).
    EXPECT_GT(std::max(bh[10], bh[11]), 0.7f);
}

TEST(Spectrum, SilenceReadsZero) {
    flushEngine();
    // The voice has a clip but is never played, so having something to play must not be enough to
    // make a sound.
    auto idle = engine().createVoice();
    idle->setClip(test::sineClip(1000, 1.0f, 1000));
    engine().advance(1600);
    for (auto window : {FftWindow::Rectangular, FftWindow::BlackmanHarris}) {
        for (float m : test::audibleSpectrum(256, window)) ASSERT_EQ(m, 0.0f);
        // Filling the buffer with ones proves that the call writes the zeros; a buffer left
        // untouched would fail.
        std::vector<float> s(256, 1.0f);
        engine().voiceSpectrum(*idle, s.data(), 256, 0, window);
        for (float m : s) ASSERT_EQ(m, 0.0f);
    }
}

// The three refusals are a bin count that is not a power of two, channel 2 when the channels are 0
// and 1, and 16384 bins, twice the largest count read above. A refused call still clears the
// output, so a caller that ignores the result does not draw stale data.
TEST(Spectrum, InvalidRequestsGiveZerosAndFalse) {
    std::vector<float> out(100, 1.0f);
    EXPECT_FALSE(engine().spectrum(out.data(), 100, 0, FftWindow::Rectangular));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float m) { return m == 0.0f; }));
    std::fill(out.begin(), out.end(), 1.0f);
    EXPECT_FALSE(engine().spectrum(out.data(), 64, 2, FftWindow::Rectangular));
    EXPECT_EQ(out[0], 0.0f);
    std::vector<float> tooMany(16384);
    EXPECT_FALSE(engine().spectrum(tooMany.data(), 16384, 0, FftWindow::Rectangular));
}

TEST(Spectrum, OneVoiceIgnoresTheOthers) {
    flushEngine();
    const int bins = 64;
    // The tones sit at 1500 Hz and 4500 Hz, both on bin centres, so neither leaks into the bin
    // where the other is checked. At 0.5 each their sum stays within 1.0.
    auto a = playing(test::sineClip(binCentre(4, bins), 0.5f, 4 * bins));
    auto b = playing(test::sineClip(binCentre(12, bins), 0.5f, 4 * bins));
    engine().advance(3 * bins);
    std::vector<float> sa(bins), sb(bins);
    engine().voiceSpectrum(*a, sa.data(), bins, 0, FftWindow::Rectangular);
    engine().voiceSpectrum(*b, sb.data(), bins, 0, FftWindow::Rectangular);
    EXPECT_NEAR(sa[4], 0.5f, 0.005f);
    EXPECT_LT(sa[12], 1e-4f);
    EXPECT_NEAR(sb[12], 0.5f, 0.005f);
    EXPECT_LT(sb[4], 1e-4f);
    // The mix must show both tones at full height, which proves that the separate readings above
    // come from each voice's own history.
    auto all = test::audibleSpectrum(bins);
    EXPECT_NEAR(all[4], 0.5f, 0.005f);
    EXPECT_NEAR(all[12], 0.5f, 0.005f);
}

TEST(Spectrum, MutedVoiceIsInaudibleButStillReadsOut) {
    flushEngine();
    const int bins = 64;
    auto v = playing(test::sineClip(binCentre(6, bins), 1.0f, 4 * bins));
    // Mute is set before the first advance, so no audible frame of this voice is mixed. That and
    // the flush make the exact zero below possible.
    v->setMute(true);
    engine().advance(3 * bins);
    std::vector<float> own(bins);
    engine().voiceSpectrum(*v, own.data(), bins, 0, FftWindow::Rectangular);
    EXPECT_NEAR(own[6], 1.0f, 0.01f);
    EXPECT_EQ(test::audibleSpectrum(bins)[6], 0.0f);
}

TEST(VoiceOutput, MatchesWhatWasMixedWithVolumeApplied) {
    flushEngine();
    std::vector<float> samples(2 * 6000);
    // The samples are interleaved, so left takes the even indices and right the odd ones. The two
    // channels differ, and a swapped channel or a shift by a frame breaks the comparison.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(0.37f * float(i)) * 0.8f;
    auto v = playing(AudioClip::fromSamples("noise", samples, 2), 0.5f);
    engine().advance(1600);
    engine().advance(1400);
    for (int channel : {0, 1}) {
        std::vector<float> out(1024), heard(1024);
        ASSERT_TRUE(engine().voiceOutput(*v, out.data(), 1024, channel));
        ASSERT_TRUE(engine().output(heard.data(), 1024, channel));
        for (int i = 0; i < 1024; ++i) {
            // After 3000 mixed frames the last 1024 are frames 1976 to 2999, oldest first. For i =
            // 0 on channel 1 this reads samples[2 * 1976 + 1], halved by the volume.
            float expected = samples[2 * (3000 - 1024 + i) + channel] * 0.5f;
            ASSERT_FLOAT_EQ(out[i], expected) << "sample " << i;
            ASSERT_FLOAT_EQ(heard[i], expected) << "sample " << i;
        }
    }
}

TEST(SharedReadouts, OneFftPerReadoutUntilTheAudioMoves) {
    flushEngine();
    auto v = playing(test::sineClip(binCentre(5, 64), 0.5f, 48000));
    engine().advance(1600);
    // The counter is a running total that other tests may have raised, so only differences from
    // this value mean anything.
    const auto before = SharedReadouts::computed();
    auto a = SharedReadouts::audible(64, FftWindow::Rectangular);
    auto b = SharedReadouts::audible(64, FftWindow::Rectangular);
    // Equal pointers show that the second call returns the same stored buffer, not merely equal
    // numbers.
    EXPECT_EQ(a.data(), b.data());
    EXPECT_NEAR(a[5], 0.5f, 0.01f);
    EXPECT_EQ(SharedReadouts::computed() - before, 1u) << "the second reader shares the first one's FFT";
    SharedReadouts::audible(64, FftWindow::BlackmanHarris);
    SharedReadouts::audible(128, FftWindow::Rectangular);
    SharedReadouts::voice(*v, 64, FftWindow::Rectangular);
    EXPECT_EQ(SharedReadouts::computed() - before, 4u) << "each bin count, window and source is its own";
    // Moving the audio makes the stored result out of date. The next reader pays for one new
    // analysis and the one after it shares that, which brings the count from 4 to 5.
    engine().advance(1600);
    SharedReadouts::audible(64, FftWindow::Rectangular);
    SharedReadouts::audible(64, FftWindow::Rectangular);
    EXPECT_EQ(SharedReadouts::computed() - before, 5u) << "moved audio is analysed again, once";
}

// A reader that takes what is new each time sees every sample exactly once, whatever the block sizes.
TEST(OutputCursor, ReadsEverySampleOnceAcrossUnevenAdvances) {
    flushEngine();
    std::vector<float> samples(2 * 20000);
    // Left rises and right falls by 1/20000 a frame, so each frame names its own position: frame
    // 5000 is 0.25 on the left and -0.25 on the right.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 2 ? -1 : 1) * float(i / 2) / 20000.0f;
    // The cursor is taken before anything is mixed, so the first frame it delivers is frame 0 of
    // the clip.
    uint64_t cursor = engine().mixedFrames();
    auto v = playing(AudioClip::fromSamples("ramp", samples, 2));
    std::vector<float> left, right, l(4096), r(4096);
    uint64_t skipped = 0;
    // The steps add up to 10000 frames. They include an empty one, where the reader must get
    // nothing, and sizes that do not divide evenly by the read size.
    for (int step : {1600, 1601, 7, 0, 3000, 1599, 2193}) {
        engine().advance(step);
        int n;
        // A call returns at most 1000 frames and moves the cursor past them, so the loop drains
        // the rest: a step of 1601 arrives as 1000, then 601, then 0, which ends it.
        while ((n = engine().outputSince(cursor, l.data(), r.data(), 1000, skipped)) > 0) {
            left.insert(left.end(), l.begin(), l.begin() + n);
            right.insert(right.end(), r.begin(), r.begin() + n);
        }
    }
    ASSERT_EQ(left.size(), 10000u);
    EXPECT_EQ(skipped, 0u);
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_FLOAT_EQ(left[i], samples[2 * i]) << "frame " << i;
        ASSERT_FLOAT_EQ(right[i], samples[2 * i + 1]) << "frame " << i;
    }
}

TEST(OutputCursor, AReaderLeftBehindJumpsToTheOldestFrameAndCountsTheGap) {
    flushEngine();
    uint64_t cursor = engine().mixedFrames();
    // This is 500 frames more than the history keeps, so the 500 oldest frames after the cursor
    // are already overwritten.
    engine().advance(AudioEngine::kHistoryFrames + 500);
    std::vector<float> l(100), r(100);
    uint64_t skipped = 0;
    EXPECT_EQ(engine().outputSince(cursor, l.data(), r.data(), 100, skipped), 100);
    EXPECT_EQ(skipped, 500u);
    // The cursor first jumps over the 500 lost frames to the oldest one kept, then moves on by the
    // 100 just read, and so stands 600 past where it began.
    EXPECT_EQ(cursor, engine().mixedFrames() - AudioEngine::kHistoryFrames + 100);
}

}  // namespace
}  // namespace qelt
