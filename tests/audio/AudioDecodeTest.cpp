// Decoding files into clips: formats, odd file names, broken files, streaming.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <thread>

#include "AudioTestSupport.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/MediaRequest.h"
#include "platform/engine/Log.h"
#include "support/TestFolder.h"

namespace qelt {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

AudioEngine& engine() {
    return AudioEngine::instance();
}

// Two tones at the centres of bins 2 and 8 of a 64-bin spectrum.
// Both channels written out, so ffmpeg does not upmix (it would lower the level by 3 dB).
const std::string kTones =
    "-f lavfi -i "
    "\"aevalsrc=0.5*sin(2*PI*750*t)+0.25*sin(2*PI*3000*t)|0.5*sin(2*PI*750*t)+0.25*sin(2*PI*3000*t)"
    ":s=48000:d=2\"";

// Writes the two tones to the shared temp folder and returns the path.
std::string tonesWav() {
    // 44.1 kHz mono, so decoding resamples and spreads one channel to two.
    std::string path = test::tempDir() + "/tones.wav";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // helper must return a string.
    EXPECT_TRUE(test::makeWithFfmpeg(kTones + " -ar 44100 -ac 1 -c:a pcm_s16le", path));
    return path;
}

std::string tonesMp3() {
    std::string path = test::tempDir() + "/tones2.mp3";
    EXPECT_TRUE(test::makeWithFfmpeg(kTones + " -c:a libmp3lame -b:a 192k", path));
    return path;
}

// Spectrum of one voice alone, before any other voice can blur the comparison.
std::vector<float> spectrumOf(const AudioVoice& v, int bins, int channel) {
    std::vector<float> s(bins);
    // Both tones sit on bin centres, so an unweighted window keeps each one in its own bin at its
    // own level.
    engine().voiceSpectrum(v, s.data(), bins, channel, FftWindow::Rectangular);
    return s;
}

// Plays a lossless and a lossy file of one sound side by side and compares them bin by bin, on
// both channels.
TEST(Decode, Mp3AndWavOfTheSameSoundGiveNearlyTheSameSpectrum) {
    auto wav = AudioClip::loadWhole(tonesWav());
    auto mp3 = AudioClip::loadWhole(tonesMp3());
    ASSERT_FALSE(wav->failed());
    ASSERT_FALSE(mp3->failed());
    EXPECT_TRUE(wav->isComplete());
    EXPECT_EQ(wav->name(), "tones");
    EXPECT_NEAR(wav->lengthSeconds(), 2.0, 0.01);
    // Ten times the WAV's tolerance, since MP3 pads its stream to whole frames.
    EXPECT_NEAR(mp3->lengthSeconds(), 2.0, 0.1);
    auto a = engine().createVoice();
    auto b = engine().createVoice();
    a->setClip(wav);
    b->setClip(mp3);
    a->play();
    b->play();
    // Half a second at 48 kHz moves both voices by the same amount, so their spectra describe the
    // same moment.
    engine().advance(24000);
    for (int channel : {0, 1}) {
        auto sw = spectrumOf(*a, 64, channel);
        auto sm = spectrumOf(*b, 64, channel);
        // 64 bins over 24 kHz are 375 Hz each: 750 Hz falls in bin 2 and 3000 Hz in bin 8, at the
        // amplitudes they were generated with.
        EXPECT_NEAR(sw[2], 0.5f, 0.02f);
        EXPECT_NEAR(sw[8], 0.25f, 0.01f);
        for (int k = 0; k < 64; ++k) EXPECT_NEAR(sw[k], sm[k], 0.02f) << "bin " << k;
    }
}

TEST(Decode, FileNameWithHashPercentSpacesAndDevanagariDecodesThroughAFileAddress) {
    std::string dir = test::tempDir() + "/odd names";
    fs::create_directories(dir);
    std::string path = dir + "/a #1 %20 song नमस्ते.wav";
    // Overwriting lets the test run again in a folder that already holds the copy.
    fs::copy_file(tonesWav(), path, fs::copy_options::overwrite_existing);
    // The type says MPEG although the file is a WAV; decoding must still succeed, so the hint may
    // not decide the format.
    auto request = MediaRequest::audioClip("file://" + path, AudioType::MPEG, false);
    EXPECT_EQ(request->path(), path);
    EXPECT_EQ(request->toString(), "qelt.MediaRequest");
    // A request for a whole clip gives null until it is done, whichever of the two states this
    // line meets.
    EXPECT_EQ(request->clip() == nullptr, !request->isDone());
    // Loading runs beside the test, so it polls, with a deadline that turns a hang into a failure.
    auto until = Clock::now() + std::chrono::seconds(10);
    while (!request->isDone() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(request->isDone());
    auto clip = request->clip();
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->failed());
    EXPECT_EQ(clip->name(), "a #1 %20 song नमस्ते");
    EXPECT_NEAR(clip->lengthSeconds(), 2.0, 0.01);
    EXPECT_TRUE(request->error().empty());
}

TEST(Decode, FileAddressPathIsTakenAsItStands) {
    struct Case {
        const char* url;
        const char* path;
    };
    for (auto c : {Case{"file:///x", "/x"}, Case{"file:///a%20b/c#d.mp3", "/a%20b/c#d.mp3"},
                   Case{"file://rel/song.wav", "rel/song.wav"}, Case{"http://h/x.mp3", ""}}) {
        EXPECT_EQ(MediaRequest::audioClip(c.url, AudioType::Unknown, true)->path(), c.path) << c.url;
    }
}

// One unreadable input: the file name to use and whether it is opened as a stream or loaded whole.
struct BrokenCase {
    const char* name;
    bool streamed;
};

class BrokenFile : public ::testing::TestWithParam<BrokenCase> {};

// An unreadable song must behave like an empty one, for text under either extension and for a file
// that does not exist.
TEST_P(BrokenFile, GivesAnEmptyClipOneLogLineSilenceAndNoPlayback) {
    auto [name, streamed] = GetParam();
    std::string path = test::tempDir() + "/" + name;
    // "missing.mp3" is deliberately not created; the other names get plain text.
    if (std::string(name) != "missing.mp3") {
        std::ofstream(path) << "These are my notes, not a song.\n";
    }
    test::flushEngine();
    // Emptied just before the open, so the count of exactly one line below starts from nothing.
    Log::clear();
    auto clip = streamed ? AudioClip::openStreamed(path) : AudioClip::loadWhole(path);
    // Failure counts as completion too: the wait succeeds, and failed() tells the two apart.
    ASSERT_TRUE(clip->waitUntilComplete(10));
    EXPECT_TRUE(clip->failed());
    EXPECT_EQ(clip->lengthFrames(), 0);
    // FFmpeg's own complaints are kept at debug level; the user is told once.
    std::vector<std::string> lines;
    for (const LogLine& l : Log::lines())
        if (l.level != LogLevel::Debug) lines.push_back(l.text);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(lines[0].rfind("cannot read song: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    auto v = engine().createVoice();
    v->setClip(clip);
    v->play();
    // Playing an empty clip must end at once, before the engine advances, and not revive
    // afterwards.
    EXPECT_FALSE(v->isPlaying());
    engine().advance(1600);
    EXPECT_FALSE(v->isPlaying());
    // Exactly zero in each bin, not merely quiet.
    for (float m : test::audibleSpectrum(64)) ASSERT_EQ(m, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFile,
                         ::testing::Values(BrokenCase{"notes.mp3", false}, BrokenCase{"notes.txt", true},
                                           BrokenCase{"missing.mp3", false}),
                         [](const auto& info) {
                             // gtest allows no dots in test names, so the file name cannot be
                             // used; the mode and index give Whole0, Streamed1 and Whole2.
                             return std::string(info.param.streamed ? "Streamed" : "Whole") +
                                    std::to_string(info.index);
                         });

TEST(Decode, FfmpegsOwnComplaintsGoToTheLogAtDebugLevelNotToTheTerminal) {
    std::string mp3 = tonesMp3();
    std::ifstream in(mp3, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Garbage over a few frames in the middle: the decoder skips them and says so.
    for (size_t at = bytes.size() / 3; at < bytes.size() / 3 + 2000; ++at) bytes[at] = char(at * 7919 % 251);
    // A 192 kbit/s frame at 48 kHz takes 576 bytes, so the 2000 garbage bytes hit only a handful
    // of frames and the rest stays decodable.
    std::string damaged = test::tempDir() + "/damaged.mp3";
    std::ofstream(damaged, std::ios::binary) << bytes;
    Log::clear();
    ::testing::internal::CaptureStderr();
    // The whole load runs while stderr is captured, so anything the decoder prints directly would
    // show up in `terminal`.
    auto clip = AudioClip::loadWhole(damaged);
    std::string terminal = ::testing::internal::GetCapturedStderr();
    // Local damage is skipped and does not make the clip a failed one.
    EXPECT_FALSE(clip->failed());
    EXPECT_EQ(terminal, "");
    int ffmpegLines = 0;
    for (const LogLine& l : Log::lines()) {
        if (!l.text.starts_with("ffmpeg: ")) continue;
        ++ffmpegLines;
        EXPECT_EQ(l.level, LogLevel::Debug) << l.text;
        EXPECT_EQ(l.text.find("0x"), std::string::npos) << "no addresses, so runs log alike: " << l.text;
    }
    // Without this the loop above would pass even if no FFmpeg message reached the log.
    EXPECT_GT(ffmpegLines, 0);
}

TEST(Decode, AnOpenStoppedByItsOwnerIsNotCalledABadFile) {
    // A run that ends while a song's stream is still opening it stops the open.
    std::stop_source stop;
    // Requested before the decoder exists, so the outcome does not depend on thread timing.
    stop.request_stop();
    AudioDecoder decoder(QELT_GENERATED_DIR "/demo_song.wav", stop.get_token());
    EXPECT_FALSE(decoder.open());
    // The reason names the stop, which keeps it distinct from an unreadable file.
    EXPECT_EQ(decoder.error(), "stopped before it was read");
}

TEST(Decode, MissingFileSaysSo) {
    Log::clear();
    // The parent folder is missing as well; the log must name the full path asked for.
    std::string path = test::tempDir() + "/nowhere/gone.mp3";
    AudioClip::loadWhole(path);
    EXPECT_TRUE(Log::contains("cannot read song: no such file: " + path));
}

// Peak of the voice's last `frames` output samples, channel 0.
float recentPeak(const AudioVoice& v, int frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    engine().voiceOutput(v, out.data(), frames, 0);
    float peak = 0;
    // The absolute value counts negative half-waves too.
    for (float x : out) peak = std::max(peak, std::abs(x));
    return peak;
}

// Follows one long stream from request to end, checking that memory stays bounded, sound never
// drops out and the estimated length becomes the real one.
TEST(Decode, AStreamedSongPlaysAtOnceAndToItsEndWithOnlyItsHeadInMemory) {
    std::string path = test::tempDir() + "/long.mp3";
    ASSERT_TRUE(test::makeWithFfmpeg(
        "-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=60\" -ac 2 -c:a libmp3lame -b:a 128k",
        path));
    auto request = MediaRequest::audioClip("file://" + path, AudioType::MPEG, true);
    // A streamed request hands out its clip straight away, before it is done.
    auto clip = request->clip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "long");
    ASSERT_TRUE(clip->waitUntilReady(10));
    EXPECT_TRUE(request->isDone());
    // Ready with its head alone, not after decoding the whole song (the time it takes is benchmarked).
    EXPECT_FALSE(clip->isComplete()) << "a minute does not fit in the head";
    EXPECT_LE(clip->framesInMemory(), AudioClip::kHeadFrames);
    // Frames are counted at 48 kHz although the file is 44.1 kHz: 60 s is 2,880,000, give or take
    // 4,800. It is an estimate until the end is reached.
    EXPECT_NEAR(clip->expectedFrames(), 60.0 * 48000, 48000 * 0.1);

    auto v = engine().createVoice();
    v->setClip(clip);
    v->play();
    int frames = 0;
    // The limit of 62 s ends the loop even if the voice never stops.
    while (v->isPlaying() && frames < 62 * 48000) {
        engine().advance(1600);
        frames += 1600;
        ASSERT_LE(clip->framesInMemory(), AudioClip::kHeadFrames);
        // 30 steps of 1600 make one second, so `frames` lands exactly on each whole second; 1 to
        // 58 are probed, short of the end.
        if (frames % 48000 == 0 && frames < 59 * 48000) {
            ASSERT_GT(recentPeak(*v, 1600), 0.05f) << "sound at " << frames / 48000 << " s";
        }
    }
    EXPECT_FALSE(v->isPlaying());
    ASSERT_TRUE(clip->isComplete()) << "playing to the end tells the clip its length";
    EXPECT_NEAR(clip->lengthSeconds(), 60.0, 0.1);
    // Steps are 1/30 s long, so the measured end can be late by that much and still fit the
    // tolerance.
    EXPECT_NEAR(frames / 48000.0, 60.0, 0.1);
    // Once the end is known, the estimate gives way to the true length.
    EXPECT_EQ(clip->expectedFrames(), clip->lengthFrames());
}

// A streamed song once played to its end knows its length, yet holds only its head: a voice given it
// afterwards (the song put back into the player for a second recording) still hears it to its end.
TEST(Decode, AStreamedSongPlayedToItsEndPlaysWholeAgainOnANewVoice) {
    std::string path = test::tempDir() + "/again.wav";
    ASSERT_TRUE(
        test::makeWithFfmpeg("-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=8\" -ac 2", path));
    auto clip = AudioClip::openStreamed(path);
    ASSERT_TRUE(clip->waitUntilReady(10));
    // The first pass teaches the clip its length; the second starts with a clip already complete,
    // which must not be taken to mean that all of it is in memory.
    for (int voice = 0; voice < 2; ++voice) {
        SCOPED_TRACE("voice " + std::to_string(voice));
        auto v = engine().createVoice();
        v->setClip(clip);
        v->play();
        int frames = 0;
        while (v->isPlaying() && frames < 10 * 48000) {
            engine().advance(1600);
            frames += 1600;
            if (frames % 48000 == 0 && frames < 8 * 48000) {
                ASSERT_GT(recentPeak(*v, 1600), 0.05f) << "sound at " << frames / 48000 << " s";
            }
        }
        EXPECT_NEAR(frames / 48000.0, 8.0, 0.1);
        ASSERT_TRUE(clip->isComplete());
        EXPECT_LE(clip->framesInMemory(), AudioClip::kHeadFrames);
    }
}

// Past its head a streamed song is read from its file again: another song put under that name
// since (renamed onto it, or written over it) would be heard joined onto the old one's start.
TEST(Decode, AStreamedSongWhoseFileIsReplacedStopsAtItsHeadAndSaysWhy) {
    // Copying writes new bytes into the existing file, while renaming puts a different file under
    // the name; both must be noticed.
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written over" : "renamed onto");
        const fs::path dir = test::freshTestFolder("replaced-");
        const std::string path = (dir / "song.wav").string(), other = (dir / "other.wav").string();
        ASSERT_TRUE(
            test::makeWithFfmpeg("-f lavfi -i \"sine=frequency=440:duration=8\" -ac 2 -ar 48000", path));
        // Another pitch and one second longer, so the two songs differ in content and in size.
        ASSERT_TRUE(
            test::makeWithFfmpeg("-f lavfi -i \"sine=frequency=880:duration=9\" -ac 2 -ar 48000", other));
        auto clip = AudioClip::openStreamed(path);
        ASSERT_TRUE(clip->waitUntilReady(10));
        EXPECT_FALSE(clip->fileReplaced());
        if (inPlace)
            fs::copy_file(other, path, fs::copy_options::overwrite_existing);
        else
            fs::rename(other, path);
        // Noticed by asking the clip, before any playback.
        EXPECT_TRUE(clip->fileReplaced());

        Log::clear();
        auto v = engine().createVoice();
        v->setClip(clip);
        v->play();
        int frames = 0;
        while (v->isPlaying() && frames < 10 * 48000) {
            engine().advance(1600);
            frames += 1600;
        }
        // One extra step is allowed because the voice stops only at the end of a 1600-frame
        // advance.
        EXPECT_LE(frames, AudioClip::kHeadFrames + 1600) << "nothing of the other song is played";
        // A clip that opened well can still fail later, once playback needs the file again.
        EXPECT_TRUE(clip->failed());
        EXPECT_EQ(clip->error(), AudioClip::kReplacedReason);
        EXPECT_TRUE(Log::contains("cannot read song: the file was replaced since it was read: " + path));
    }
}

TEST(Decode, ALoopingStreamedSongRepeatsSampleForSampleAfterItsHead) {
    // A rising tone, so each instant of the song sounds different; longer than the head.
    std::string path = test::tempDir() + "/sweep.wav";
    // The pitch climbs from 200 Hz at the start to 1160 Hz at 8 s, since the phase (200+60t)t has
    // the slope 200+120t.
    ASSERT_TRUE(test::makeWithFfmpeg(
        "-f lavfi -i \"aevalsrc=0.5*sin(2*PI*(200+60*t)*t):s=48000:d=8\" -ac 2 -c:a pcm_s16le", path));
    auto clip = AudioClip::openStreamed(path);
    auto v = engine().createVoice();
    v->setClip(clip);
    v->setLoop(true);
    v->play();
    auto lastSecond = [&] {
        // The newest 16000 samples, a third of a second at 48 kHz.
        std::vector<float> out(16000);
        engine().voiceOutput(*v, out.data(), 16000, 0);
        return out;
    };
    engine().advance(7 * 48000);  // well past the head
    auto seventh = lastSecond();
    // 7 s plus 8 s is 15 s, one full lap of the 8 s song beyond the first reading.
    engine().advance(8 * 48000);  // round once more
    EXPECT_TRUE(v->isPlaying());
    // Compared exactly, so a reread that is off by even one sample fails.
    EXPECT_EQ(lastSecond(), seventh) << "the second lap hears what the first did";
    // The position wraps with the loop: 15 s played reads as 7 s.
    EXPECT_EQ(v->positionFrames(), 7 * 48000);
}

TEST(Decode, FixedStepMixingWaitsForAStreamedClipInsteadOfPlayingSilence) {
    std::string path = test::tempDir() + "/steady.wav";
    ASSERT_TRUE(
        test::makeWithFfmpeg("-f lavfi -i \"sine=frequency=750:sample_rate=48000:duration=5\" -ac 2", path));
    // Repeated because the decoder thread's timing differs from run to run.
    for (int run = 0; run < 3; ++run) {
        // The request is a temporary that is gone after this line; the clip has to keep loading
        // without it.
        auto clip = MediaRequest::audioClip("file://" + path, AudioType::WAV, true)->clip();
        auto v = engine().createVoice();
        v->setClip(clip);
        v->play();
        // At once, before the decoder could have run: the very first frame already hears the song.
        engine().advance(1600);
        std::vector<float> out(1600);
        ASSERT_TRUE(engine().voiceOutput(*v, out.data(), 1600, 0));
        float peak = 0;
        for (float x : out) peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.05f) << "run " << run;
        // The wait costs no song time: the position has moved by exactly the one step.
        EXPECT_EQ(v->positionFrames(), 1600);
    }
}

}  // namespace
}  // namespace qelt
