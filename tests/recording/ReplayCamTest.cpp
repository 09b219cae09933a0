// The recording controller's flow through the real main scene: stops, hand-off, and its states.
#include <regex>

#include "RecordingFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "shell/ButtonController.h"

namespace qelt::test {

// A 2-second song ends long before the 15-second limit, so the stop seen here comes from the song.
// The limit is then waited out to show that it does nothing more.
TEST_F(RecordingTest, SongEndStopsTheRecordingAndHandsTheFileOn) {
    startToHome();
    openSizePanel(makeTone(songs, 2.0));
    ASSERT_TRUE(cam().Sizepanal->activeInHierarchy());
    ASSERT_TRUE(harness->press("Size360Button"));
    EXPECT_TRUE(cam().Loader->activeInHierarchy());
    // Pressing a size moves `Campos` up at once, from 1.0 to 14.7; the checks after the stop
    // expect it back at 1.0.
    EXPECT_NEAR(cam().Campos->transform().worldPosition().y, 14.7f, 1e-4);
    ASSERT_TRUE(recordUntilDone(5));
    const double stoppedAt = Time::time();
    harness->frames(3);

    // Home again, the framing, picture and song put back.
    EXPECT_TRUE(shown("Main_panel"));
    EXPECT_FALSE(shown("Editor"));
    EXPECT_FALSE(cam().Loader->activeInHierarchy());
    EXPECT_NEAR(cam().Campos->transform().worldPosition().y, 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(cam().Cam->fieldOfView, 60);
    EXPECT_FALSE(cam().recodchek);
    EXPECT_FALSE(cam().isrecordingStart);
    EXPECT_EQ(Uimanager::Instance->MainAudioSource->getClip(), Uimanager::Instance->DefaultClip);

    const std::string path = cam().lastResult.path;
    ASSERT_TRUE(cam().lastResult.ok);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), appFolder());
    EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(),
                                 std::regex(R"(recording_\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d{3}\.mp4)")));
    // Comparing the whole list also shows that no temporary file stays beside the video.
    EXPECT_EQ(filesIn(appFolder()),
              std::vector<std::string>{std::filesystem::path(path).filename().string()});

    auto log = harness->log();
    // Each search starts at the line the one before it found. `logIndex` may return that same line
    // again, so the strict comparisons below also demand separate lines. A missing fragment gives
    // -1 and fails its own comparison.
    int a = logIndex(log, "ending caaled");
    int b = logIndex(log, "RecordPath" + path, a);
    int c = logIndex(log, "Video=file://" + path, b);
    int d = logIndex(log, "Video1=" + (storage / "Qelt").string() + "/", c);
    int e = logIndex(log, "Rendervideo SaveShow android Function Called", d);
    EXPECT_GE(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    EXPECT_GT(d, c);
    EXPECT_GT(e, d);
    EXPECT_EQ(JavaBridge::scannedFiles(), std::vector<std::string>{path});
    EXPECT_EQ(JavaBridge::pluginPaths(), std::vector<std::string>{"file://" + path});

    // The time limit comes later and finds nothing to stop.
    harness->wait(15.5 - (Time::time() - stoppedAt));
    EXPECT_EQ(cam().completedRecordings, 1);
    EXPECT_TRUE(shown("Main_panel"));
    EXPECT_EQ(JavaBridge::pluginPaths().size(), 1u);
}

TEST_F(RecordingTest, TimeLimitStopsALongSongAfterFifteenSeconds) {
    startToHome();
    openSizePanel(demoSong());
    harness->press("Size360Button");
    const double startedAt = Time::time();
    ASSERT_TRUE(recordUntilDone(17));
    // The tolerance is 3 frames at 30 frames a second.
    EXPECT_NEAR(Time::time() - startedAt, 15.0, 0.1);
    EXPECT_TRUE(cam().recodchek);  // only the song-end stop clears it
    EXPECT_TRUE(shown("Main_panel"));
    // 15 s at 30 frames a second make 450 frames; 448 to 452 pass.
    EXPECT_NEAR(double(cam().lastResult.frames), 15.0 * 30, 2);
}

TEST_F(RecordingTest, StopWithoutALiveRecorderOnlyDisarms) {
    startToHome();
    harness->press("PlayButton");
    harness->frames(1);
    // Set by hand, with no size pressed, so the flow is armed while no recorder exists. The stop
    // must clear the flag and leave the editor, the framing and the count alone.
    cam().isrecordingStart = true;
    cam().StopRecording();
    EXPECT_FALSE(cam().isrecordingStart);
    EXPECT_TRUE(shown("Editor"));
    EXPECT_FALSE(shown("Main_panel"));
    EXPECT_NEAR(cam().Campos->transform().worldPosition().y, 1.0f, 1e-4);
    EXPECT_EQ(cam().completedRecordings, 0);
}

TEST_F(RecordingTest, ClosingTheSizePanelLeavesTheFlowArmed) {
    startToHome();
    openSizePanel(demoSong());
    harness->press("SizeCloseButton");
    harness->frames(1);
    EXPECT_FALSE(cam().Sizepanal->activeInHierarchy());
    // Closing only hides the panel; the flag set by the save button stays up, and so the per-frame
    // check goes on.
    EXPECT_TRUE(cam().isrecordingStart);
    // The per-frame check keeps switching the picture canvas by the flag.
    cam().recodchek = true;
    harness->frames(1);
    // `recodchek` picks the mode: true puts the canvas in world space, false ties it to the
    // camera. Both directions are tried, as the check runs again on each frame.
    EXPECT_EQ(cam().ChangeGraph->renderMode, RenderMode::WorldSpace);
    cam().recodchek = false;
    harness->frames(1);
    EXPECT_EQ(cam().ChangeGraph->renderMode, RenderMode::ScreenSpaceCamera);
    EXPECT_TRUE(cam().isrecordingStart);
}

TEST_F(RecordingTest, SavingWithTheFlagSetAndTheSongSilentDisarmsAtTheNextFrame) {
    startToHome();
    harness->press("PlayButton");
    harness->frames(1);
    // No song was picked or played, so the flag claims a song that makes no sound, which the
    // per-frame check treats like a song that has ended.
    cam().recodchek = true;  // as left by an earlier use of the play control
    harness->press("SaveButton");
    // The press itself leaves the flow armed; the disarming comes from the frame run next, so the
    // order of these lines matters.
    EXPECT_TRUE(cam().isrecordingStart);
    harness->frames(1);
    EXPECT_FALSE(cam().isrecordingStart);
    EXPECT_FALSE(cam().recodchek);
    EXPECT_TRUE(shown("Editor"));
    // The size panel stays open although the flow is disarmed, and no recording is counted.
    EXPECT_TRUE(cam().Sizepanal->activeInHierarchy());
    EXPECT_EQ(cam().completedRecordings, 0);
}

// The first recording stops after about 2 s and the second starts some 5 frames later, so the
// first one's 15-second limit falls roughly 12.8 s into the second. If that old limit still acted,
// the second would be cut to about 385 frames instead of 450.
TEST_F(RecordingTest, SecondRecordingWithinFifteenSecondsRunsItsFullLength) {
    startToHome();
    openSizePanel(makeTone(songs, 2.0));
    harness->press("Size360Button");
    ASSERT_TRUE(recordUntilDone(5));
    harness->frames(2);
    openSizePanel(demoSong());
    harness->press("Size360Button");
    const double secondStart = Time::time();
    // Checked before waiting, so that a second recording that never started is told apart from one
    // that was cut short.
    ASSERT_TRUE(cam().recordingLive());
    // The first recording's limit falls inside this one and leaves it running.
    ASSERT_TRUE(recordUntilDone(17));
    EXPECT_NEAR(Time::time() - secondStart, 15.0, 0.1);
    EXPECT_NEAR(double(cam().lastResult.frames), 15.0 * 30, 2);
    harness->frames(2);
    // The bridge is reset only in `SetUp`, so the count covers both recordings: one hand-off for
    // each.
    EXPECT_EQ(JavaBridge::pluginPaths().size(), 2u);
}

}  // namespace qelt::test
