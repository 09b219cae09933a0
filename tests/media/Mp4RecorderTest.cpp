/*
 * Records short videos with Mp4Recorder, then examines them with ffprobe, by decoding pictures
 * back, and through the folder listing and the log. The usual path is create, commit pictures and
 * sound at slot times, finish, then MainThread::drain(), because the completion handler runs from
 * the main-thread queue and the result is unset until then. The handler writes into a local
 * Completion through a pointer, so tests that create a recorder themselves declare the Completion
 * first, which makes it outlive the recorder. Slots last 1/30 s, so expected frame counts and
 * durations can be worked out by hand.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "MediaTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/media/VideoDecoder.h"

namespace qelt::test {
namespace {

// Counts log entries rather than just looking for one, so that a failure reported twice is caught.
// The fixture clears the log before each test, which keeps earlier entries out of the count.
int countLines(const std::string& fragment) {
    auto texts = Log::texts();
    return int(std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.find(fragment) != std::string::npos; }));
}

using Mp4RecorderTest = MediaTest;

// Ninety frames at 30 per second make exactly 3 s, and the expected values below follow from that
// and from the 48 kHz stereo settings.
TEST_F(Mp4RecorderTest, ThreeSecondPortraitRecordingHasTheAppFormat) {
    fs::path file = dir / "recording_a.mp4";
    Completion done = recordPattern(file, settingsFor(720, 1280, true), 90);
    ASSERT_EQ(done.calls, 1);
    ASSERT_TRUE(done.result.ok) << done.result.error;
    EXPECT_EQ(done.result.path, file.string());
    EXPECT_EQ(done.result.frames, 90);
    EXPECT_EQ(done.result.droppedFrames, 0);

    auto probe = probeStreams(file);
    auto v = streamOfType(probe, "video");
    auto a = streamOfType(probe, "audio");
    ASSERT_FALSE(v.is_null());
    ASSERT_FALSE(a.is_null());
    EXPECT_EQ(v["codec_name"], "h264");
    EXPECT_EQ(v["pix_fmt"], "yuv420p");
    EXPECT_EQ(v["width"], 720);
    EXPECT_EQ(v["height"], 1280);
    EXPECT_EQ(v["r_frame_rate"], "30/1");
    EXPECT_EQ(v["avg_frame_rate"], "30/1");
    EXPECT_EQ(v["nb_frames"], "90");
    EXPECT_EQ(v["nb_read_frames"], "90");
    EXPECT_EQ(v["color_primaries"], "bt709");
    EXPECT_EQ(v["color_transfer"], "bt709");
    EXPECT_EQ(v["color_space"], "smpte170m") << "the matrix libyuv converts with: BT.601";
    EXPECT_EQ(v["color_range"], "tv");
    EXPECT_EQ(a["codec_name"], "aac");
    EXPECT_EQ(a["sample_rate"], "48000");
    EXPECT_EQ(a["channels"], 2);
    double duration = std::stod(probe["format"]["duration"].get<std::string>());
    // The whole file may run up to one frame off, since AAC codes sound in blocks of 1024 samples
    // and 144000 samples do not fill a whole number of them. The video track has no such excuse
    // and must match to a microsecond.
    EXPECT_NEAR(duration, 3.0, 1.0 / 30);
    EXPECT_NEAR(std::stod(v["duration"].get<std::string>()), 3.0, 1e-6);

    EXPECT_TRUE(indexBeforeData(file)) << "index must precede the data (faststart)";
    // Comparing the full listing also proves that no temporary file stays behind.
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"recording_a.mp4"});
}

struct SizeCase {
    int width, height;
};

class Mp4RecorderSizeTest : public Mp4RecorderTest, public ::testing::WithParamInterface<SizeCase> {};

// Key frames are expected every 90 frames, which is 3 s at 30 per second. With 200 frames the file
// reaches a third key frame at 180, so the interval is seen twice.
TEST_P(Mp4RecorderSizeTest, KeyFramesEveryThreeSecondsAtEachPreset) {
    auto [w, h] = GetParam();
    fs::path file = dir / "sized.mp4";
    Completion done = recordPattern(file, settingsFor(w, h, false), 200);
    ASSERT_TRUE(done.result.ok) << done.result.error;
    auto probe = probeStreams(file);
    auto v = streamOfType(probe, "video");
    ASSERT_FALSE(v.is_null());
    EXPECT_EQ(v["width"], w);
    EXPECT_EQ(v["height"], h);
    EXPECT_EQ(v["nb_read_frames"], "200");
    EXPECT_TRUE(streamOfType(probe, "audio").is_null()) << "0 Hz and 0 channels mean no sound track";
    EXPECT_EQ(keyFrameIndices(file), (std::vector<int>{0, 90, 180}));
}

INSTANTIATE_TEST_SUITE_P(Presets, Mp4RecorderSizeTest,
                         ::testing::Values(SizeCase{360, 640}, SizeCase{480, 854}));

TEST_F(Mp4RecorderTest, OneFramePerSlotWhateverTheTimestamps) {
    // (slot, colour): duplicates within a slot are dropped, skipped slots repeat the last picture.
    struct Commit {
        int64_t ns;
        uint32_t color;
    };
    // Plain, well separated colours let a decoded picture be traced back to the commit it came
    // from.
    const uint32_t red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff, white = 0xffffffff,
                   grey = 0xff808080;
    std::vector<Commit> commits = {
        {0, red},           {slotNs(0) + 5'000'000, blue},  // same slot: dropped
        {slotNs(1), green}, {slotNs(4) - 2'000'000, blue},  // rounds to slot 4: slots 2, 3 repeat green
        {slotNs(5), white}, {slotNs(5) + 10'000'000, red}, {slotNs(5) + 16'000'000, red},
        {slotNs(9), grey},  // slots 6..8 repeat white
    };
    // The index is the slot. Five accepted pictures fill ten slots, because slots 2 and 3 repeat
    // green and slots 6 to 8 repeat white.
    std::vector<uint32_t> expected = {red, green, green, green, blue, white, white, white, white, grey};
    Completion done;
    auto s = settingsFor(360, 640, false);
    auto rec = Mp4Recorder::create((dir / "slots.mp4").string(), s, done.handler());
    std::vector<uint32_t> px(size_t(s.width) * s.height);
    int taken = 0;
    for (auto& c : commits) {
        fillColor(px, c.color);
        // The return value tells whether the picture was taken. Of the eight commits three fall in
        // a slot already filled, which leaves the five expected below.
        taken += rec->commitFrame(px.data(), s.width * 4, c.ns) ? 1 : 0;
    }
    EXPECT_EQ(taken, 5);
    rec->finish();
    MainThread::drain();
    ASSERT_TRUE(done.result.ok) << done.result.error;
    EXPECT_EQ(done.result.frames, 10);
    auto v = streamOfType(probeStreams(dir / "slots.mp4"), "video");
    ASSERT_FALSE(v.is_null());
    EXPECT_EQ(v["nb_read_frames"], "10");

    VideoDecoder dec((dir / "slots.mp4").string());
    ASSERT_FALSE(dec.failed());
    std::vector<uint32_t> out(size_t(s.width) * s.height);
    for (size_t k = 0; k < expected.size(); ++k) {
        // Asking for the middle of the slot keeps rounding from choosing a neighbouring frame;
        // slot 4, for instance, is read at 4.5 / 30 = 0.15 s.
        ASSERT_TRUE(dec.frameAt((double(k) + 0.5) / 30.0, out.data(), s.width * 4));
        uint32_t got = out[out.size() / 2];
        // Blue, green and red are compared in turn and alpha is left out. The margin of 12 absorbs
        // the loss from colour conversion and H.264 coding.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((got >> shift) & 255), int((expected[k] >> shift) & 255), 12)
                << "slot " << k << " pixel " << std::hex << got;
    }
}

struct StrideCase {
    int width, height, padBytes;  // bytes past each row's pixels
};

class Mp4RecorderStrideTest : public Mp4RecorderTest, public ::testing::WithParamInterface<StrideCase> {};

// Each row is red on the left and blue on the right, with green padding after it. A wrong stride
// would shift the rows against each other, and a late read would pick up the white painted after
// the commit.
TEST_P(Mp4RecorderStrideTest, RowsAreReadAtTheCallersStrideAndTakenBeforeReturn) {
    auto [w, h, pad] = GetParam();
    // The stride is in bytes, but px is indexed in 32-bit pixels, so padBytes must be a multiple
    // of 4. With 360 pixels and 64 bytes the step is 376 pixels, and the buffer holds 376 * 639 +
    // 360 of them: reading a full stride for the last row would run past its end.
    const int stride = w * 4 + pad;
    const uint32_t red = 0xffff0000, blue = 0xff0000ff, green = 0xff00ff00, white = 0xffffffff;
    // Ends right after the last row's pixels, as a caller's own buffer may.
    std::vector<uint32_t> px(size_t(stride / 4) * (h - 1) + w);
    Completion done;
    auto s = settingsFor(w, h, false);
    auto rec = Mp4Recorder::create((dir / "stride.mp4").string(), s, done.handler());
    for (int i = 0; i < 3; ++i) {
        fillColor(px, green);  // the padding, which must never show
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[size_t(y) * (stride / 4) + x] = x < w / 2 ? red : blue;
        // The same picture goes into three slots, so the middle one can be checked with neighbours
        // on both sides.
        ASSERT_TRUE(rec->commitFrame(px.data(), stride, slotNs(i)));
        fillColor(px, white);  // the caller may reuse its pixels at once
    }
    rec->finish();
    MainThread::drain();
    ASSERT_TRUE(done.result.ok) << done.result.error;

    VideoDecoder dec((dir / "stride.mp4").string());
    ASSERT_FALSE(dec.failed());
    std::vector<uint32_t> out(size_t(w) * h);
    // 1.5 / 30 s is the middle of the second of the three frames.
    ASSERT_TRUE(dec.frameAt(1.5 / 30.0, out.data(), w * 4));
    // The outermost columns would show padding leaking in, and the first and last rows would show
    // a wrong start or a short read. The quarter points stay clear of the colour edge at w / 2,
    // where coding blurs red into blue.
    for (int y : {0, h / 2, h - 1})
        for (auto [x, want] : {std::pair{0, red}, {w / 4, red}, {3 * w / 4, blue}, {w - 1, blue}}) {
            uint32_t got = out[size_t(y) * w + x];
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int((got >> shift) & 255), int((want >> shift) & 255), 24)
                    << "x " << x << " y " << y << " pixel " << std::hex << got;
        }
}

// 720 and 480 wide rows are read in place; 360 wide ones go through a padded copy unless the
// stride leaves room past each row.
INSTANTIATE_TEST_SUITE_P(Strides, Mp4RecorderStrideTest,
                         ::testing::Values(StrideCase{720, 1280, 0}, StrideCase{480, 854, 16},
                                           StrideCase{360, 640, 0}, StrideCase{360, 640, 64}));

// The frame loop draws the next frame while the last one converts: each frame is the picture of its
// commit, the last one too when finishing follows at once.
TEST_F(Mp4RecorderTest, FramesCommittedInTheBackgroundAreEachTheirOwnPicture) {
    const int w = 480, h = 854;
    const std::vector<uint32_t> colours{0xffff0000, 0xff00ff00, 0xff0000ff,
                                        0xffffffff, 0xffffff00, 0xff00ffff};
    // One buffer serves all the frames, so a picture still being read when the next is painted
    // would come out in the wrong colour.
    std::vector<uint32_t> px(size_t(w) * h);
    Completion done;
    auto rec =
        Mp4Recorder::create((dir / "background.mp4").string(), settingsFor(w, h, false), done.handler());
    for (size_t i = 0; i < colours.size(); ++i) {
        // This has to come before the buffer is painted again, because a background commit may
        // still be reading px after it has returned.
        rec->releasePixels();
        fillColor(px, colours[i]);
        ASSERT_TRUE(rec->commitFrameInBackground(px.data(), w * 4, slotNs(int64_t(i))));
    }
    rec->finish();
    // Black is not among the committed colours, so if the last picture were still being read after
    // finish() returned, the check of the final frame would fail.
    fillColor(px, 0xff000000);
    MainThread::drain();
    ASSERT_TRUE(done.result.ok) << done.result.error;
    EXPECT_EQ(done.result.frames, int64_t(colours.size()));

    VideoDecoder dec((dir / "background.mp4").string());
    ASSERT_FALSE(dec.failed());
    std::vector<uint32_t> out(size_t(w) * h);
    for (size_t i = 0; i < colours.size(); ++i) {
        ASSERT_TRUE(dec.frameAt((double(i) + 0.5) / 30.0, out.data(), w * 4));
        // Looking at the top, middle and bottom rows catches a picture that was overwritten
        // partway through its conversion.
        for (int y : {0, h / 2, h - 1}) {
            const uint32_t got = out[size_t(y) * w + w / 2], want = colours[i];
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int((got >> shift) & 255), int((want >> shift) & 255), 24)
                    << "frame " << i << " y " << y << " pixel " << std::hex << got;
        }
    }
}

TEST_F(Mp4RecorderTest, WritesUnderATemporaryNameUntilFinished) {
    fs::path file = dir / "recording_b.mp4";
    Completion done;
    auto s = settingsFor(360, 640, true);
    auto rec = Mp4Recorder::create(file.string(), s, done.handler());
    std::vector<uint32_t> px(size_t(s.width) * s.height);
    for (int i = 0; i < 10; ++i) {
        fillPattern(px, s.width, s.height, i);
        rec->commitFrame(px.data(), s.width * 4, slotNs(i));
    }
    auto during = listDir(dir);
    // Exactly one entry is allowed while recording: the final name with a leading dot and a
    // ".part" suffix, in the same folder.
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0], ".recording_b.mp4.part");
    EXPECT_FALSE(fs::exists(file));
    rec->finish();
    // finish() has returned, yet the handler has not run, as nothing has drained the queue so far.
    EXPECT_EQ(done.calls, 0) << "completion runs on the main thread";
    MainThread::drain();
    // The second drain would expose a completion that had been queued twice.
    MainThread::drain();
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(done.result.ok);
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"recording_b.mp4"});
    EXPECT_TRUE(Log::contains("recording finished: " + file.string()));
}

// A second of pictures and sound, committed as the captures do.
void feedOneSecond(Mp4Recorder& rec, const Mp4Recorder::Settings& s) {
    std::vector<uint32_t> px(size_t(s.width) * s.height);
    // 1600 samples are one slot at 48 kHz (48000 / 30), and the factor 2 is for stereo, so this
    // buffer fits only recordings with those settings.
    std::vector<float> sound(size_t(1600) * 2, 0.25f);
    for (int i = 0; i < 30; ++i) {
        fillPattern(px, s.width, s.height, i);
        rec.commitFrame(px.data(), s.width * 4, slotNs(i));
        rec.commitSamples(sound.data(), 1600, slotNs(i));
    }
}

// Covers the whole life of a background close: commits are refused at once, the report arrives
// later through the queue, and finishing or destroying the recorder afterwards adds no second
// report.
TEST_F(Mp4RecorderTest, FinishingInTheBackgroundReturnsAndReportsTheWholeFileOnTheMainThread) {
    fs::path file = dir / "recording_bg.mp4";
    Completion done;
    auto s = settingsFor(360, 640, true);
    auto rec = Mp4Recorder::create(file.string(), s, done.handler());
    feedOneSecond(*rec, s);
    rec->finishInBackground();
    std::vector<uint32_t> px(size_t(s.width) * s.height);
    // Slot 30 is the next free one after slots 0 to 29, so a refusal here cannot be mistaken for a
    // duplicate within a slot.
    EXPECT_FALSE(rec->commitFrame(px.data(), s.width * 4, slotNs(30))) << "nothing is taken once closing";
    // The recorder stays alive while the file is closed, as the recording controller keeps it.
    for (int i = 0; i < 2000 && done.calls == 0; ++i) {
        // The handler runs only when this thread drains, so the wait has to keep draining rather
        // than just sleep. 2000 rounds of 5 ms give the close at least 10 s before the test gives
        // up.
        MainThread::drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(done.calls, 1);
    EXPECT_TRUE(done.result.ok) << done.result.error;
    EXPECT_EQ(done.result.frames, 30);
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"recording_bg.mp4"});
    // The file is already closed here, so neither this call nor the destruction after it may
    // report again.
    rec->finish();
    rec.reset();
    MainThread::drain();
    EXPECT_EQ(done.calls, 1);
}

TEST_F(Mp4RecorderTest, AStopSignalWhileClosingInTheBackgroundKeepsTheVideo) {
    fs::path file = dir / "recording_closing.mp4";
    Completion done;
    auto s = settingsFor(360, 640, true);
    auto rec = Mp4Recorder::create(file.string(), s, done.handler());
    feedOneSecond(*rec, s);
    rec->finishInBackground();
    // The return value counts the recordings given up, and one that is already closing is not
    // among them. The single drain that follows, with no waiting loop, also requires that the
    // close has queued its report by the time this call returns.
    EXPECT_EQ(Mp4Recorder::abandonAll("stopped by SIGTERM"), 0) << "the user had already stopped it";
    MainThread::drain();
    ASSERT_EQ(done.calls, 1);
    EXPECT_TRUE(done.result.ok) << done.result.error;
    EXPECT_EQ(done.result.frames, 30);
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"recording_closing.mp4"});
}

// When the wanted name is taken, a number is appended and raised until a free name is found:
// recording_c.mp4 and recording_c_1.mp4 exist, so the video goes to recording_c_2.mp4. The result
// must carry that name, not the requested one.
TEST_F(Mp4RecorderTest, NeverOverwritesAnExistingFile) {
    fs::path file = dir / "recording_c.mp4";
    std::ofstream(file) << "mine";
    std::ofstream(dir / "recording_c_1.mp4") << "mine too";
    Completion done = recordPattern(file, settingsFor(360, 640, false), 5);
    ASSERT_TRUE(done.result.ok) << done.result.error;
    EXPECT_EQ(done.result.path, (dir / "recording_c_2.mp4").string());
    EXPECT_EQ(commandOutput("cat '" + file.string() + "'"), "mine");
    EXPECT_EQ(commandOutput("cat '" + (dir / "recording_c_1.mp4").string() + "'"), "mine too");
    EXPECT_FALSE(streamOfType(probeStreams(dir / "recording_c_2.mp4"), "video").is_null());
}

TEST_F(Mp4RecorderTest, DiskFullEndsTheRecordingCleanly) {
    // On Linux each write to /dev/full fails with "no space left on device", which produces a full
    // disk without filling one.
    int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    fs::path file = dir / "recording_d.mp4";
    auto s = settingsFor(360, 640, true);
    s.outputFd = full;
    // All 60 frames and their sound are still committed, so the later calls must cope with a
    // recording that has failed, and the failure must be logged once rather than per write.
    Completion done = recordPattern(file, s, 60);
    ::close(full);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.result.ok);
    EXPECT_TRUE(done.result.path.empty());
    EXPECT_EQ(countLines("recording failed"), 1);
    EXPECT_TRUE(
        Log::contains("recording failed: cannot write the video file (the disk is full): " + file.string()));
    EXPECT_TRUE(listDir(dir).empty()) << "no video and no temporary file left";
    struct stat st {};
    // The recording wrote to a descriptor it was handed, so its cleanup must leave the device
    // behind that descriptor in place, still a character device.
    ASSERT_EQ(::stat("/dev/full", &st), 0) << "only the recorder's own temporary file is ever removed";
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(Mp4RecorderTest, FolderRemovedWhileRecordingFailsOnce) {
    fs::path folder = dir / "videos";
    fs::create_directories(folder);
    fs::path file = folder / "recording_e.mp4";
    Completion done;
    auto s = settingsFor(360, 640, false);
    auto rec = Mp4Recorder::create(file.string(), s, done.handler());
    std::vector<uint32_t> px(size_t(s.width) * s.height);
    for (int i = 0; i < 20; ++i) {
        // An open file can still be written after its name is removed, so frames 10 to 19 raise no
        // error of their own. The failure appears at the end, when the finished file has to be
        // renamed, and the log message checked below says so.
        if (i == 10) fs::remove_all(folder);
        fillPattern(px, s.width, s.height, i);
        rec->commitFrame(px.data(), s.width * 4, slotNs(i));
    }
    rec->finish();
    // A repeated finish on a failed recording must not report or log a second time.
    rec->finish();
    MainThread::drain();
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.result.ok);
    EXPECT_EQ(countLines("recording failed"), 1);
    EXPECT_TRUE(Log::contains("recording failed: cannot move the finished video into place"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(listDir(dir), std::vector<std::string>{});
}

// create() still returns a recorder when the file cannot be opened. The caller sees failed(), has
// its frames refused, and gets the one completion report in the usual way.
TEST_F(Mp4RecorderTest, MissingFolderFailsAtOnce) {
    Completion done;
    auto rec =
        Mp4Recorder::create((dir / "nope" / "x.mp4").string(), settingsFor(360, 640, false), done.handler());
    EXPECT_TRUE(rec->failed());
    std::vector<uint32_t> px(360 * 640);
    EXPECT_FALSE(rec->commitFrame(px.data(), 360 * 4, 0));
    rec->finish();
    MainThread::drain();
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.result.ok);
    EXPECT_TRUE(
        Log::contains("recording failed: cannot create the video file (No such file or directory): "));
}

// H.264 in yuv420p stores colour at half the width and half the height, so both sizes must be
// even; 361 is not, and the log has to name the size as the reason.
TEST_F(Mp4RecorderTest, OddSizeIsRefusedWithAReason) {
    Completion done;
    auto rec = Mp4Recorder::create((dir / "odd.mp4").string(), settingsFor(361, 640, false), done.handler());
    rec->finish();
    MainThread::drain();
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.result.ok);
    EXPECT_TRUE(Log::contains("361x640 is not even"));
    EXPECT_TRUE(listDir(dir).empty());
}

TEST_F(Mp4RecorderTest, SoundStartsAtItsFirstBufferAndFollowsTheSampleCount) {
    fs::path file = dir / "late_sound.mp4";
    auto s = settingsFor(360, 640, true);
    Completion done;
    auto rec = Mp4Recorder::create(file.string(), s, done.handler());
    std::vector<uint32_t> px(size_t(s.width) * s.height);
    std::vector<float> tone;
    int64_t samples = 0;
    for (int i = 0; i < 60; ++i) {
        fillPattern(px, s.width, s.height, i);
        rec->commitFrame(px.data(), s.width * 4, slotNs(i));
        // Sound begins at slot 15, which is 15 / 30 = 0.5 s. That slot's jitter is zero because 15
        // % 3 is 0, so the start time checked below is exact.
        if (i < 15) continue;
        // Odd buffer sizes and jittered stamps: after the first, only the count places the sound.
        int n = i % 2 ? 700 : 2500;
        // The tone continues from the running sample count, not from the slot time, so it has no
        // jumps between buffers of different lengths.
        fillTone(tone, n, 2, 48000, 440.0, samples);
        rec->commitSamples(tone.data(), n, slotNs(i) + (i % 3) * 7'000'000);
        samples += n;
    }
    rec->finish();
    MainThread::drain();
    ASSERT_TRUE(done.result.ok) << done.result.error;
    auto a = streamOfType(probeStreams(file), "audio");
    ASSERT_FALSE(a.is_null());
    // The margin of 25 ms is a little more than one AAC block, 1024 / 48000 = 21.3 ms.
    EXPECT_NEAR(std::stod(a["start_time"].get<std::string>()), 0.5, 0.025);
    // Slots 15 to 59 give 23 buffers of 700 samples and 22 of 2500, together 71100 samples or
    // about 1.48 s. Trusting the timestamps instead would stretch the track towards 60 / 30 - 0.5
    // = 1.5 s and move buffers about.
    EXPECT_NEAR(std::stod(a["duration"].get<std::string>()), double(samples) / 48000, 0.025);
}

TEST_F(Mp4RecorderTest, ABoundedRecordingHasItsIndexFirstAndEndsAtItsBound) {
    // A recording bounded to 2 s: one that ends before the bound, one that reaches it, one that
    // goes on past it (the frames and sound past the bound are not taken).
    struct Case {
        int committed, expected;
    };
    for (const Case c : {Case{45, 45}, Case{60, 60}, Case{75, 60}}) {
        SCOPED_TRACE(c.committed);
        const fs::path file = dir / ("bounded_" + std::to_string(c.committed) + ".mp4");
        auto s = settingsFor(360, 640, true);
        // Two seconds hold 60 slots, so with 75 commits the last 15 return false and are not
        // counted as taken.
        s.maxSeconds = 2;
        Completion done;
        auto rec = Mp4Recorder::create(file.string(), s, done.handler());
        std::vector<uint32_t> px(size_t(s.width) * s.height);
        std::vector<float> tone;
        int taken = 0;
        for (int i = 0; i < c.committed; ++i) {
            fillPattern(px, s.width, s.height, i);
            taken += rec->commitFrame(px.data(), s.width * 4, slotNs(i)) ? 1 : 0;
            fillTone(tone, 1600, 2, 48000, 440.0, int64_t(i) * 1600);
            rec->commitSamples(tone.data(), 1600, slotNs(i));
        }
        rec->finish();
        MainThread::drain();
        ASSERT_TRUE(done.result.ok) << done.result.error;
        EXPECT_EQ(taken, c.expected);
        EXPECT_EQ(done.result.frames, c.expected);
        auto probe = probeStreams(file);
        auto v = streamOfType(probe, "video");
        auto a = streamOfType(probe, "audio");
        ASSERT_FALSE(v.is_null());
        ASSERT_FALSE(a.is_null());
        EXPECT_EQ(v["nb_read_frames"], std::to_string(c.expected));
        // Sound is cut at the bound as well: 75 buffers of 1600 samples would last 2.5 s, but the
        // track must end at 60 / 30 = 2 s.
        EXPECT_NEAR(std::stod(a["duration"].get<std::string>()), c.expected / 30.0, 0.025);
        EXPECT_TRUE(indexBeforeData(file)) << "index must precede the data (faststart)";
    }
    EXPECT_EQ(listDir(dir), (std::vector<std::string>{"bounded_45.mp4", "bounded_60.mp4", "bounded_75.mp4"}));
}

// The last frames of a real-time recording are the ones a busy encoder drops (nothing comes after
// them to fill the gap): the picture still lasts as long as the sound, showing the last one taken.
TEST_F(Mp4RecorderTest, APictureThatStopsBeforeTheSoundIsHeldToTheSoundsEnd) {
    for (auto mode : {Mp4Recorder::Mode::Dropping, Mp4Recorder::Mode::Blocking}) {
        const fs::path file = dir / (mode == Mp4Recorder::Mode::Dropping ? "dropping.mp4" : "blocking.mp4");
        auto s = settingsFor(360, 640, true);
        s.mode = mode;
        Completion done;
        auto rec = Mp4Recorder::create(file.string(), s, done.handler());
        std::vector<uint32_t> px(size_t(s.width) * s.height);
        std::vector<float> tone;
        // Which pictures get through depends on the encoder's speed in Dropping mode, so the
        // expected colour is noted from accepted commits instead of being fixed in advance.
        uint32_t lastTaken = 0;
        for (int i = 0; i < 60; ++i) {
            const uint32_t colour = i < 20 ? 0xffff0000 : 0xff0000ff;
            fillColor(px, colour);
            // Pictures stop after slot 39, at about 1.33 s, while sound goes on for all 60 slots
            // to 2 s. The recorder has to fill the difference with the last picture.
            if (i < 40 && rec->commitFrame(px.data(), s.width * 4, slotNs(i))) lastTaken = colour;
            fillTone(tone, 1600, 2, 48000, 440.0, int64_t(i) * 1600);
            rec->commitSamples(tone.data(), 1600, slotNs(i));
        }
        rec->finish();
        MainThread::drain();
        ASSERT_TRUE(done.result.ok) << done.result.error;
        const auto p = probeStreams(file);
        const double video = std::stod(streamOfType(p, "video")["duration"].get<std::string>());
        const double sound = std::stod(streamOfType(p, "audio")["duration"].get<std::string>());
        EXPECT_NEAR(video, 2.0, 1.0 / 30 + 1e-3) << file;
        EXPECT_NEAR(video, sound, 1.0 / 30 + 1e-3) << file;
        VideoDecoder dec(file.string());
        ASSERT_FALSE(dec.failed());
        std::vector<uint32_t> out(size_t(s.width) * s.height);
        // 1.9 s lies well inside the stretch where no picture was committed.
        ASSERT_TRUE(dec.frameAt(1.9, out.data(), s.width * 4));
        // Green is zero in both colours, so only blue and red can tell them apart.
        for (int shift : {0, 16})
            EXPECT_NEAR(int((out[out.size() / 2] >> shift) & 255), int((lastTaken >> shift) & 255), 12)
                << "the last picture taken";
    }
}

// A tenth of a second of sound is committed but no picture. That counts as a failure, and the
// temporary file has to go as well.
TEST_F(Mp4RecorderTest, ARecordingWithoutFramesLeavesNoFile) {
    Completion done;
    auto rec = Mp4Recorder::create((dir / "empty.mp4").string(), settingsFor(360, 640, true), done.handler());
    std::vector<float> tone;
    fillTone(tone, 4800, 2, 48000, 440.0, 0);
    rec->commitSamples(tone.data(), 4800, 0);
    rec->finish();
    MainThread::drain();
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.result.ok);
    EXPECT_TRUE(Log::contains("recording failed: no frames were recorded: "));
    EXPECT_TRUE(listDir(dir).empty());
}

TEST_F(Mp4RecorderTest, DroppingModeCountsFramesTheEncoderCouldNotTake) {
    auto s = settingsFor(720, 1280, false);
    // Dropping mode refuses a frame when the queue is full instead of waiting. A queue of two, a
    // single encoder thread and the larger picture size make that happen within 60 frames.
    s.mode = Mp4Recorder::Mode::Dropping;
    s.queueFrames = 2;
    s.encoderThreads = 1;
    fs::path file = dir / "rt.mp4";
    Completion done;
    auto rec = Mp4Recorder::create(file.string(), s, done.handler());
    std::vector<uint32_t> px(size_t(s.width) * s.height);
    // The pattern is drawn once, outside the loop, so the commits follow each other as fast as
    // possible and outrun the encoder.
    fillPattern(px, s.width, s.height, 0);
    int taken = 0;
    for (int i = 0; i < 60; ++i) taken += rec->commitFrame(px.data(), s.width * 4, slotNs(i)) ? 1 : 0;
    rec->finish();
    MainThread::drain();
    ASSERT_TRUE(done.result.ok) << done.result.error;
    EXPECT_GT(done.result.droppedFrames, 0);
    // Each commit has a slot of its own, so a refusal can only be a drop, and taken plus dropped
    // must come to 60.
    EXPECT_EQ(done.result.droppedFrames, 60 - taken);
    EXPECT_EQ(rec->droppedFrames(), done.result.droppedFrames);
    EXPECT_TRUE(Log::contains("recording dropped " + std::to_string(done.result.droppedFrames) + " frames"));
    auto v = streamOfType(probeStreams(file), "video");
    ASSERT_FALSE(v.is_null());
    // Dropped frames leave gaps that repeat the previous picture, so the timeline stays whole.
    EXPECT_EQ(std::stoi(v["nb_read_frames"].get<std::string>()), int(done.result.frames));
}

}  // namespace
}  // namespace qelt::test
