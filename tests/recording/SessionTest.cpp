// Several recordings in one session, each after something different (a song end, the time limit, a
// closed size panel, a failed recording): every video has the editor's picture, the song and its
// length, and after every recording the bars follow the song again.
#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "RecordingFixture.h"
#include "music/SongNotice.h"
#include "platform/engine/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/ButtonController.h"
#include "shell/Notice.h"

namespace qelt::test {
namespace {

enum class Take {
    Plain,         // save, a size
    AfterClosing,  // save, close the size panel, wait, save again, a size
    Failing,       // the disk is full: no video
};

struct Step {
    double songSeconds;  // kEditorSong: none picked, the editor's own song
    Take take;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

constexpr double kLong = 18;           // beyond the 15-second limit
constexpr double kSevenMinutes = 420;  // an mp3 of a real song's length, the demo song looped
constexpr double kShort = 3;
constexpr double kEditorSong = 0;
constexpr double kEditorSongSeconds = 15;  // the built-in song is longer than the limit

// Luma of one frame at `seconds`, scaled to 36 x 64.
std::vector<uint8_t> frameLuma(const std::string& video, double seconds) {
    const std::string raw = commandOutput("ffmpeg -v error -ss " + std::to_string(seconds) + " -i '" + video +
                                          "' -frames:v 1 -vf scale=36:64,format=gray -f rawvideo -");
    return {raw.begin(), raw.end()};
}

double spread(const std::vector<uint8_t>& luma) {
    if (luma.empty()) return 0;
    double mean = 0, sq = 0;
    for (uint8_t v : luma) mean += v;
    mean /= double(luma.size());
    for (uint8_t v : luma) sq += (v - mean) * (v - mean);
    return std::sqrt(sq / double(luma.size()));
}

// Loudness of the sound from `from` seconds on.
double soundRms(const std::string& video, double from = 0) {
    const std::string pcm = commandOutput("ffmpeg -v error -ss " + std::to_string(from) + " -i '" + video +
                                          "' -ac 1 -ar 48000 -f f32le -");
    std::vector<float> s(pcm.size() / 4);
    std::memcpy(s.data(), pcm.data(), s.size() * 4);
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// The pitch of the sound over `seconds` from `from`, by its zero crossings.
double soundHz(const std::string& video, double from, double seconds) {
    const std::string pcm =
        commandOutput("ffmpeg -v error -ss " + std::to_string(from) + " -t " + std::to_string(seconds) +
                      " -i '" + video + "' -ac 1 -ar 48000 -f f32le -");
    std::vector<float> s(pcm.size() / 4);
    std::memcpy(s.data(), pcm.data(), s.size() * 4);
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return s.empty() ? 0 : crossings / 2.0 / (double(s.size()) / 48000);
}

}  // namespace

class RecordingSession : public RecordingTest, public ::testing::WithParamInterface<Sequence> {
  protected:
    // A song of its own per test, one folder below the storage, as the song list finds them: a tone, or
    // for kSevenMinutes an mp3 of the demo song looped (encoded once, its frames then repeated).
    std::string song(double seconds) {
        const bool real = seconds == kSevenMinutes;
        const auto path =
            storage / "Music" /
            ((real ? "song_" : "tone_") + std::to_string(int(seconds)) + (real ? ".mp3" : ".wav"));
        if (std::filesystem::exists(path)) return path.string();
        std::filesystem::create_directories(path.parent_path());
        const std::string part = path.string() + ".part" + path.extension().string();
        const std::string once = (storage / "demo_song.mp3").string();
        const std::string cmd =
            real ? "ffmpeg -v error -y -i '" + demoSong() + "' -b:a 128k '" + once +
                       "' && ffmpeg -v error -y -stream_loop -1 -i '" + once + "' -t " +
                       std::to_string(seconds) + " -c copy '" + part + "'"
                 : "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
                       " -ac 2 -ar 48000 '" + part + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::filesystem::rename(part, path);
        return path.string();
    }
    // In the editor: a short song picked, saved at 360: its video has its length and its sound.
    void expectAShortSongRecords() {
        harness->call("ButtonController.MusicGet", song(kShort));
        harness->frames(1);
        ASSERT_TRUE(harness->press("SaveButton"));
        harness->frames(1);
        ASSERT_TRUE(harness->press("Size360Button"));
        ASSERT_TRUE(recordUntilDone(kShort + 2));
        const Mp4Recorder::Result result = cam().lastResult;
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_NEAR(std::stod(probe(result.path)["format"].value("duration", "0")), kShort, 0.15);
        EXPECT_GT(soundRms(result.path), 0.03) << "silent";
    }
    // A take dropped for its song: the song notice says `message`, nothing else does, and the editor
    // is back as before the save (no size panel, no busy ring).
    void expectKeptInTheEditorSaying(const std::string& message) {
        auto* notice = Engine::instance().findObjectOfType<SongNotice>();
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->box->activeInHierarchy()) << "the reason is on screen";
        EXPECT_EQ(notice->message->text, message);
        EXPECT_FALSE(shown("HomeNoticeBox")) << "said once, by the song notice";
        EXPECT_TRUE(shown("Editor"));
        EXPECT_FALSE(shown("Main_panel"));
        EXPECT_FALSE(cam().Sizepanal->activeSelf());
        EXPECT_FALSE(cam().Loader->activeInHierarchy()) << "the busy ring is gone";
    }
    // The tallest bar of the editor's spectrum once the bars have had a second to follow the sound
    // (they keep their heights while the editor is hidden).
    float tallestBar() {
        harness->wait(1);
        Node* spectrum = Engine::instance().find("Spectrum");
        if (!spectrum || !spectrum->activeInHierarchy()) return 0;
        float tallest = 0;
        for (size_t i = 0; i < spectrum->childCount(); ++i)
            tallest = std::max(tallest, spectrum->child(i)->rect()->size().y);
        return tallest;
    }
    // Home play, the Music effect, then the song picked as a row tap would, or the editor's own one
    // played.
    float pickAndListen(double songSeconds) {
        EXPECT_TRUE(harness->press("PlayButton"));
        harness->frames(1);
        EXPECT_TRUE(harness->call("Effectmanager.Music")) << "the effect with the bars";
        if (songSeconds == kEditorSong)
            harness->press("PlayBtn");
        else
            harness->call("ButtonController.MusicGet", song(songSeconds));
        return tallestBar();
    }
};

TEST_P(RecordingSession, EveryVideoHasThePictureTheSongAndItsLength) {
    startToHome();
    const float resting = 15;  // a bar's height in silence
    int take = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("take " + std::to_string(++take));
        EXPECT_GT(pickAndListen(step.songSeconds), resting + 20) << "the bars do not follow the song";
        if (step.take == Take::AfterClosing) {
            harness->press("SaveButton");
            harness->frames(1);
            harness->press("SizeCloseButton");
            harness->wait(1);
        }
        harness->press("SaveButton");
        harness->frames(1);
        int full = -1;
        if (step.take == Take::Failing) {
            full = ::open("/dev/full", O_WRONLY);
            RecordingOutput::setOutputFd(full);
        }
        ASSERT_TRUE(harness->press("Size360Button"));
        RecordingOutput::setOutputFd(-1);
        const int handedOn = int(JavaBridge::pluginPaths().size());
        const double expected =
            step.songSeconds == kEditorSong ? kEditorSongSeconds : std::min(step.songSeconds, 15.0);
        ASSERT_TRUE(recordUntilDone(expected + 2));
        harness->frames(3);
        if (full >= 0) ::close(full);
        EXPECT_TRUE(shown("Main_panel"));

        const Mp4Recorder::Result result = cam().lastResult;
        // Home comes back after a failed recording as after a good one: only the notice tells them apart.
        Notice& notice = *cam().saveNotice;
        EXPECT_EQ(notice.box->activeInHierarchy(), step.take == Take::Failing) << notice.message->text;
        if (step.take == Take::Failing) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(notice.message->text, "No video was saved: " + result.error);
            harness->wait(notice.shownSeconds + 0.5);
            EXPECT_FALSE(notice.box->activeInHierarchy()) << "down after its time";
            continue;
        }
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(int(JavaBridge::pluginPaths().size()), handedOn + 1);
        const double length = std::stod(probe(result.path)["format"].value("duration", "0"));
        EXPECT_NEAR(length, expected, 0.15);
        for (double at : {0.5, length - 0.5})
            EXPECT_GT(spread(frameLuma(result.path, at)), 8) << "one flat colour at " << at << " s";
        EXPECT_GT(soundRms(result.path), 0.03) << "silent";
        EXPECT_GT(soundRms(result.path, length - 1), 0.03) << "silent at the end";
    }
    SCOPED_TRACE("after the last take");
    EXPECT_GT(pickAndListen(kShort), resting + 20) << "the bars do not follow the song";
}

// A save with a song that cannot be read says why on screen and stays in the editor, said again on
// every save; a song that plays then records as usual.
TEST_F(RecordingSession, ASaveWithAnUnreadableSongSaysWhyAndTheNextSongRecords) {
    startToHome();
    const auto broken = storage / "Music" / "notes.mp3";
    std::filesystem::create_directories(broken.parent_path());
    std::ofstream(broken) << "these are notes, not a song";
    ASSERT_TRUE(harness->press("PlayButton"));
    harness->frames(1);
    harness->call("ButtonController.MusicGet", broken.string());
    auto* notice = Engine::instance().findObjectOfType<SongNotice>();
    ASSERT_NE(notice, nullptr);
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE("save " + std::to_string(save));
        harness->wait(notice->shownSeconds + 0.5);
        ASSERT_FALSE(notice->box->activeInHierarchy());
        EXPECT_TRUE(harness->press("SaveButton"));
        harness->frames(1);
        EXPECT_TRUE(notice->box->activeInHierarchy()) << "the reason is on screen";
        EXPECT_EQ(notice->message->text, "Can't play notes.mp3: not an audio file");
        EXPECT_FALSE(cam().Sizepanal->activeSelf()) << "no size panel for a song that cannot be recorded";
        EXPECT_TRUE(shown("Editor"));
    }
    expectAShortSongRecords();
}

// A song still being read when save (or a size) is pressed may turn out not to play only afterwards:
// the user is told so on screen as for a song known to be broken, and nothing is lost: the editor
// stays with the photo and caption the user chose, no video is made, and a song that plays records.
TEST_F(RecordingSession, ASongThatFailsOnlyAfterTheSaveSaysWhyAndKeepsTheEditor) {
    // Zeros named as an mp3: the decoder reads a long way into them before it gives up.
    const auto broken = storage / "Music" / "big.mp3";
    std::filesystem::create_directories(broken.parent_path());
    std::ofstream(broken, std::ios::binary) << std::string(8'000'000, '\0');
    const auto photo = storage / "photo.png";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=90x160 -frames:v 1 '" +
                           photo.string() + "'")
                              .c_str()),
              0);
    // The decoder gives up while the size panel is open, or once the recording has begun.
    for (const char* presses : {"save", "save and a size"}) {
        SCOPED_TRACE(presses);
        startToHome();
        ASSERT_TRUE(harness->press("PlayButton"));
        harness->frames(1);
        harness->call("ButtonController.Gellary", photo.string());
        Uimanager& ui = Uimanager::instance();
        Text& caption = *Engine::instance().find("EnterName")->getComponent<Text>();
        caption.text = "Maya turns one";
        const auto picture = ui.MainImage->sprite;
        ASSERT_NE(picture, ui.defaultSprite);
        // The pick and the presses in one go, before the decoder has had a frame.
        harness->call("ButtonController.MusicGet", broken.string());
        ASSERT_TRUE(harness->press("SaveButton"));
        if (std::strcmp(presses, "save") != 0) {
            ASSERT_TRUE(harness->press("Size360Button"));
        }
        harness->frames(30);
        expectKeptInTheEditorSaying("Can't play big.mp3: not an audio file");
        EXPECT_EQ(ui.MainImage->sprite, picture) << "the photo is kept";
        EXPECT_EQ(caption.text, "Maya turns one");
        EXPECT_TRUE(filesIn(appFolder()).empty()) << "no video of a song that cannot be played";
        EXPECT_TRUE(JavaBridge::pluginPaths().empty());

        expectAShortSongRecords();
        for (const std::string& f : filesIn(appFolder())) std::filesystem::remove(appFolder() / f);
        JavaBridge::reset();
    }
}

// A song deleted from the storage after takes of it can no longer be read past what the app holds
// of it: the next take says so on screen and keeps the editor, as for any song that cannot be
// played, rather than saving a cut video as a good one; the videos made before stay, and another
// song records whole.
TEST_F(RecordingSession, ASongDeletedAfterTwoTakesSaysWhyAndTheNextSongRecordsWhole) {
    startToHome();
    const std::string deleted = song(kLong);
    std::vector<std::string> made;
    for (int take = 1; take <= 3; ++take) {
        SCOPED_TRACE("take " + std::to_string(take));
        if (take == 3) {
            ASSERT_TRUE(std::filesystem::remove(deleted));
        }
        ASSERT_TRUE(harness->press("PlayButton"));
        harness->frames(1);
        // The song stays picked between takes.
        if (take == 1) harness->call("ButtonController.MusicGet", deleted);
        harness->frames(1);
        ASSERT_TRUE(harness->press("SaveButton"));
        harness->frames(1);
        if (take < 3 || cam().Sizepanal->activeSelf()) {
            ASSERT_TRUE(harness->press("Size360Button"));
        }
        if (take < 3) {
            ASSERT_TRUE(recordUntilDone(17));
            const Mp4Recorder::Result result = cam().lastResult;
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_NEAR(std::stod(probe(result.path)["format"].value("duration", "0")), 15, 0.15);
            made.push_back(std::filesystem::path(result.path).filename().string());
            harness->frames(3);
            continue;
        }
        harness->frames(30);
    }
    expectKeptInTheEditorSaying("Can't play tone_18.wav: no such file");
    std::vector<std::string> kept = filesIn(appFolder());
    std::sort(kept.begin(), kept.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(kept, made) << "the two videos stay and no cut one is added";
    EXPECT_EQ(JavaBridge::pluginPaths().size(), 2u);

    expectAShortSongRecords();
}

// Another song put in place of the picked one under the same name (saved over it, or renamed onto it
// as a download does), between two takes or between the pick and the first save: the take records the
// new file from its start to its end, not the old song's start, which the app still held, joined to
// the new one's rest.
TEST_F(RecordingSession, ASongReplacedUnderItsNameBetweenTakesIsRecordedFromTheNewFile) {
    struct Case {
        const char* name;
        double before, after;  // seconds of the old song and of the new one
        bool inPlace;          // the old file rewritten, else the new one renamed onto its name
        int replacedAt;        // the take whose save comes after the replacement
    };
    startToHome();
    const std::filesystem::path picked = storage / "Music" / "song.wav";
    // The app holds 5.5 s of a song: the long ones go on past it.
    for (const Case& c :
         {Case{"RenamedOntoALongSong", 6, 6.5, false, 2}, Case{"SavedOverAShortSong", 2, 3, true, 2},
          Case{"RenamedOntoItBeforeTheFirstSave", 6, 6.5, false, 1}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path fresh = storage / "fresh.wav";
        auto tone = [](const std::filesystem::path& to, int hz, double seconds) {
            const std::string cmd = "ffmpeg -v error -y -f lavfi -i sine=frequency=" + std::to_string(hz) +
                                    ":duration=" + std::to_string(seconds) + " -ac 2 -ar 48000 '" +
                                    to.string() + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        };
        std::filesystem::create_directories(picked.parent_path());
        tone(picked, 440, c.before);
        for (int take = 1; take <= c.replacedAt; ++take) {
            SCOPED_TRACE("take " + std::to_string(take));
            ASSERT_TRUE(harness->press("PlayButton"));
            harness->frames(1);
            if (take == 1) harness->call("ButtonController.MusicGet", picked.string());
            harness->frames(1);
            const bool replaced = take == c.replacedAt;
            if (replaced) {
                tone(fresh, 880, c.after);
                if (c.inPlace)
                    std::filesystem::copy_file(fresh, picked,
                                               std::filesystem::copy_options::overwrite_existing);
                else
                    std::filesystem::rename(fresh, picked);
            }
            ASSERT_TRUE(harness->press("SaveButton"));
            harness->frames(1);
            ASSERT_TRUE(harness->press("Size360Button"));
            ASSERT_TRUE(recordUntilDone(c.after + 2));
            const Mp4Recorder::Result result = cam().lastResult;
            ASSERT_TRUE(result.ok) << result.error;
            const double length = replaced ? c.after : c.before;
            const int hz = replaced ? 880 : 440;
            EXPECT_NEAR(std::stod(probe(result.path)["format"].value("duration", "0")), length, 0.15);
            EXPECT_NEAR(soundHz(result.path, 0.5, 1), hz, 20) << "at its start";
            EXPECT_NEAR(soundHz(result.path, length - 1.5, 1), hz, 20) << "at its end";
            harness->frames(3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RecordingSession,
    ::testing::Values(
        Sequence{"LongThenLong", {{kLong, Take::Plain}, {kLong, Take::Plain}}},
        Sequence{"LongThenShort", {{kLong, Take::Plain}, {kShort, Take::Plain}}},
        Sequence{"ShortThenLong", {{kShort, Take::Plain}, {kLong, Take::Plain}}},
        Sequence{"ClosedPanelThenRecording", {{kLong, Take::Plain}, {kShort, Take::AfterClosing}}},
        Sequence{"FailedThenGood", {{kShort, Take::Failing}, {kLong, Take::Plain}}},
        Sequence{"EditorSongTwice", {{kEditorSong, Take::Plain}, {kEditorSong, Take::Plain}}},
        Sequence{"SevenMinuteMp3Twice", {{kSevenMinutes, Take::Plain}, {kSevenMinutes, Take::Plain}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace qelt::test
