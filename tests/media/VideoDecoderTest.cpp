/*
 * Records short clips, then opens them with the decoder and compares what comes back with what was
 * put in. The pictures are chosen so that one decoded pixel tells the colour or the frame number,
 * and the tolerances leave room for lossy coding. Where a test drives the recorder itself, the
 * recorder is released and the main thread drained before the result is read and the file opened.
 */
#include "MediaTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/media/VideoDecoder.h"

namespace qelt::test {
namespace {

using VideoDecoderTest = MediaTest;

TEST_F(VideoDecoderTest, ReadsSizeDurationAndSoundOfARecording) {
    fs::path file = dir / "tone.mp4";
    ASSERT_TRUE(recordPattern(file, settingsFor(360, 640, true), 60).result.ok);
    VideoDecoder dec(file.string());
    ASSERT_FALSE(dec.failed());
    EXPECT_EQ(dec.width(), 360);
    EXPECT_EQ(dec.height(), 640);
    // Sixty frames at 30 a second last 2.0 s; the tolerance is one frame.
    EXPECT_NEAR(dec.durationSeconds(), 2.0, 1.0 / 30);
    EXPECT_NEAR(dec.frameRate(), 30.0, 1e-9);
    ASSERT_TRUE(dec.hasAudio());

    std::vector<float> pcm = dec.decodeAudio();
    // Left and right samples alternate, so half the count is the number of sample frames: 2 s at
    // 48,000 a second is 96,000.
    size_t frames = pcm.size() / 2;
    EXPECT_NEAR(double(frames), 96000.0, 2048.0);
    // The 440 Hz tone at amplitude 0.5: RMS 0.354 and 880 zero crossings a second, on both channels.
    double sum = 0;
    int crossings = 0;
    // Only the middle second is measured, which keeps the ends of the clip out of the sums. It
    // spans 48,000 sample frames, so the crossings counted are already a rate per second.
    for (size_t i = 24000; i < 72000; ++i) {
        sum += double(pcm[2 * i]) * pcm[2 * i];
        if ((pcm[2 * i] < 0) != (pcm[2 * i + 2] < 0)) ++crossings;
        ASSERT_NEAR(pcm[2 * i], pcm[2 * i + 1], 0.02);
    }
    EXPECT_NEAR(std::sqrt(sum / 48000), 0.3536, 0.02);
    EXPECT_NEAR(crossings, 880, 4);
}

struct ColorCase {
    const char* name;
    uint32_t argb;
};

class VideoDecoderColorTest : public VideoDecoderTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(VideoDecoderColorTest, AFlatFrameDecodesToItsColour) {
    uint32_t color = GetParam().argb;
    fs::path file = dir / "flat.mp4";
    auto s = settingsFor(360, 640, false);
    Completion done;
    {
        auto rec = Mp4Recorder::create(file.string(), s, done.handler());
        std::vector<uint32_t> px(size_t(s.width) * s.height);
        fillColor(px, color);
        for (int i = 0; i < 15; ++i) rec->commitFrame(px.data(), s.width * 4, slotNs(i));
    }  // the recorder finishes when released
    MainThread::drain();
    ASSERT_TRUE(done.result.ok) << done.result.error;

    VideoDecoder dec(file.string());
    ASSERT_FALSE(dec.failed());
    // A stride wider than the row must be honoured: each row starts a stride after the last and the
    // padding between rows is left alone. Past the end shows the last frame.
    const int padPixels = 16;
    const size_t stridePixels = size_t(dec.width()) + padPixels;
    // The fill value marks pixels nobody wrote. Its top byte is 0xde, so a picture pixel left
    // untouched also fails the opacity check below.
    std::vector<uint32_t> out(stridePixels * dec.height(), 0xdeadbeef);
    const size_t w = size_t(dec.width()), h = size_t(dec.height());
    // Fifteen frames last 0.5 s, so 5.0 is past the end, and the final 0.0 makes the decoder go
    // back after that.
    for (double t : {0.1, 0.4, 5.0, 0.0}) {
        ASSERT_TRUE(dec.frameAt(t, out.data(), int(stridePixels * 4)));
        for (auto [x, y] :
             {std::pair{size_t(0), size_t(0)}, {w - 1, h / 2}, {size_t(0), h - 1}, {w - 1, h - 1}}) {
            uint32_t got = out[y * stridePixels + x];
            EXPECT_EQ(got >> 24, 255u) << "opaque at " << x << "," << y;
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int((got >> shift) & 255), int((color >> shift) & 255), 10)
                    << GetParam().name << " at " << t << " s, pixel " << x << "," << y << ": " << std::hex
                    << got;
        }
        for (size_t y : {size_t(0), h / 2, h - 1})
            for (size_t x = w; x < stridePixels; ++x)
                ASSERT_EQ(out[y * stridePixels + x], 0xdeadbeefu) << "padding of row " << y << " written";
    }
}

// The colour name becomes part of the test name, so each must be unique and made of characters
// valid there.
INSTANTIATE_TEST_SUITE_P(Colours, VideoDecoderColorTest,
                         ::testing::Values(ColorCase{"red", 0xffff0000}, ColorCase{"green", 0xff00ff00},
                                           ColorCase{"blue", 0xff0000ff}, ColorCase{"grey", 0xff808080}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoDecoderTest, PlaysForwardAndSeeksBack) {
    fs::path file = dir / "steps.mp4";
    auto s = settingsFor(360, 640, false);
    // Key frames are about 30 frames apart, so a target such as 45 lies between two of them and
    // has to be decoded forward from an earlier one.
    s.keyFrameIntervalSeconds = 1.0;
    Completion done;
    {
        auto rec = Mp4Recorder::create(file.string(), s, done.handler());
        std::vector<uint32_t> px(size_t(s.width) * s.height);
        // Brightness encodes the frame index, so the decoded picture tells which frame it is.
        for (int i = 0; i < 120; ++i) {
            // Steps of two levels stay within a byte, since frame 119 gives 238. Halving the
            // decoded level gives the index back, and an error of one level moves it by only half
            // a frame.
            uint32_t v = uint32_t(i * 2);
            fillColor(px, 0xff000000u | (v << 16) | (v << 8) | v);
            rec->commitFrame(px.data(), s.width * 4, slotNs(i));
        }
    }
    MainThread::drain();
    ASSERT_TRUE(done.result.ok);
    VideoDecoder dec(file.string());
    std::vector<uint32_t> out(size_t(s.width) * s.height);
    auto frameShown = [&](double t) {
        EXPECT_TRUE(dec.frameAt(t, out.data(), s.width * 4));
        return int(std::lround(double((out[out.size() / 2] >> 8) & 255) / 2.0));
    };
    // The half-frame offset asks for the middle of a frame's slot, so rounding of the time can't
    // select its neighbour. The order mixes single steps, jumps ahead (2 to 30) and jumps back
    // (100 to 10).
    for (int k : {0, 1, 2, 30, 31, 100, 10, 119, 45, 3})
        EXPECT_NEAR(frameShown((k + 0.5) / 30.0), k, 1) << "frame " << k;
}

TEST_F(VideoDecoderTest, AFileThatIsNotAVideoFails) {
    VideoDecoder missing((dir / "none.mp4").string());
    EXPECT_TRUE(missing.failed());
    EXPECT_TRUE(Log::contains("cannot open video: no such file: " + (dir / "none.mp4").string()));
    std::ofstream(dir / "text.mp4") << "this is not a video";
    VideoDecoder text((dir / "text.mp4").string());
    EXPECT_TRUE(text.failed());
    EXPECT_TRUE(Log::contains("cannot open video: not a video file"));
    std::vector<uint32_t> px(16);
    EXPECT_FALSE(text.frameAt(0.0, px.data(), 16));
    EXPECT_TRUE(text.decodeAudio().empty());
}

}  // namespace
}  // namespace qelt::test
