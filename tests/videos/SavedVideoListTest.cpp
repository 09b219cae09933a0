// The saved-video list on the real main scene: which files are rows, rebuilds, delete and share, and
// the full-screen player a row's play opens.
#include <filesystem>
#include <fstream>

#include "RecordingFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/media/FullScreenMovie.h"
#include "platform/media/MoviePlayerPanel.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/TextLayout.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "shell/Uimanager.h"
#include "videos/Video_item.h"
#include "videos/Videolist_panel.h"

namespace qelt::test {
namespace {

namespace fs = std::filesystem;

// Each test calls startToHome, puts files into the app folder and only then opens the list,
// because the rows show the folder as it was when they were built. Controls are pressed by name,
// and the result is read from the rows, the log or a screenshot.
class SavedVideos : public RecordingTest {
  protected:
    Videolist_panel& panel() { return *Uimanager::instance().videolist_Panel; }
    // File names shown by the rows, in row order (rows given to destruction excluded).
    std::vector<std::string> rows() {
        std::vector<std::string> names;
        Node& parent = *panel().parentOfitem;
        // A child counts as a row only if it has a Video_item and its own node is active. This
        // lets a test read the rows while old ones are still attached to the parent.
        for (size_t i = 0; i < parent.childCount(); ++i)
            if (auto* item = parent.child(i)->getComponent<Video_item>();
                item && parent.child(i)->activeSelf())
                names.push_back(item->path_txt->text);
        return names;
    }
    // ASSERT_TRUE returns from this helper only, so a test goes on to its own checks even if the
    // button could not be pressed.
    void openList() {
        ASSERT_TRUE(harness->press("VideosButton"));
        harness->frames(1);
    }
    // A short video with sound, `w` x `h`, made by ffmpeg.
    fs::path video(const std::string& name, int w = 320, int h = 240) {
        fs::path p = appFolder() / name;
        // ffmpeg does not create missing folders for its output.
        fs::create_directories(p.parent_path());
        // EXPECT rather than ASSERT, as a function that returns a value cannot use the fatal form.
        // The clip lasts 2 seconds (-t 2), and the times checked in the player test depend on that
        // length.
        EXPECT_TRUE(
            makeWithFfmpeg("-f lavfi -i testsrc2=size=" + std::to_string(w) + "x" + std::to_string(h) +
                               ":rate=30 -f lavfi -i sine=frequency=440 -t 2 -c:v libx264 -pix_fmt yuv420p "
                               "-c:a aac -shortest -f mp4",
                           p.string()));
        return p;
    }
};

TEST_F(SavedVideos, ListingTable) {
    startToHome();
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> expect;
    };
    // The order matters: all cases run in one session, and the last one has no files but follows a
    // case that left the row "notes.mp4", so a row that survives the rebuild would show up there.
    const Case cases[] = {
        {"empty folder", {}, {}},
        {"a recording shows its full name",
         {"recording_2024_03_05_14_07_09_123.mp4"},
         {"recording_2024_03_05_14_07_09_123.mp4"}},
        {"upper-case extension and subfolders are not listed; any .mp4 is",
         {"clip.MP4", "notes.mp4", "old/recording_2023_01_01_00_00_00_000.mp4", "readme.txt"},
         {"notes.mp4"}},
        {"rows of the earlier showing are gone", {}, {}},
    };
    for (const Case& c : cases) {
        // The folder is emptied but must exist again before the list opens: a missing folder is
        // logged as an error and keeps the old rows, which is a different case from an empty one.
        fs::remove_all(appFolder());
        fs::create_directories(appFolder());
        for (auto& f : c.files) {
            // An ofstream does not create folders, so "old/" has to be there before the recording
            // inside it is written.
            fs::create_directories((appFolder() / f).parent_path());
            // One byte is enough, as these cases look only at names and never play a file.
            std::ofstream(appFolder() / f) << "x";
        }
        openList();
        EXPECT_EQ(rows(), c.expect) << c.what;
        harness->frames(1);
        EXPECT_EQ(rows(), c.expect) << c.what << ", after the destroyed rows are gone";
        // Leaving the list makes the next case open it anew.
        ASSERT_TRUE(harness->press("BackButton"));
        harness->frames(1);
    }
}

// A name too long for its row is cut in the middle to one line (its end, ".mp4", stays); a short one is
// drawn whole. The row keeps the full name.
TEST_F(SavedVideos, ALongNameIsShortenedToOneLine) {
    startToHome();
    const std::vector<std::string> names = {"Happy birthday Priya from all of us at the office final.mp4",
                                            "recording_2024_03_05_14_07_09_123.mp4", "a.mp4"};
    fs::create_directories(appFolder());
    for (auto& n : names) std::ofstream(appFolder() / n) << "x";
    openList();
    // Guards the loop below, which would pass without checking anything if there were no rows.
    ASSERT_EQ(rows().size(), names.size());
    Node& parent = *panel().parentOfitem;
    for (size_t i = 0; i < parent.childCount(); ++i) {
        const Text* name = parent.child(i)->getComponent<Video_item>()->path_txt.get();
        const float width = name->node().rect()->rect().width;
        // Measured with the row's width, the text is laid out as the row shows it; measured
        // without a width, it gives the full length. Comparing the two tells whether this name had
        // to be cut.
        const Vec2 drawn = TextLayout::measure(name->text, name->style(), width);
        const Vec2 whole = TextLayout::measure(name->text, name->style());
        // A name this short cannot wrap, so its height serves as the height of one line in the
        // same style.
        const Vec2 oneLine = TextLayout::measure("a.mp4", name->style());
        EXPECT_EQ(drawn.y, oneLine.y) << name->text << ": one line";
        EXPECT_LE(drawn.x, width) << name->text;
        // The row's own measurement picks the check, so the order of the rows does not matter. In
        // a row 200 units wide, a name of 150 must be drawn 150 wide, while one of 400 must end up
        // over 160 and at most 200.
        if (whole.x <= width)
            EXPECT_EQ(drawn.x, whole.x) << name->text << ": a name that fits is whole";
        else
            EXPECT_GT(drawn.x, 0.8f * width) << name->text << ": a cut name fills its row";
    }
}

// Recordings differ only in the date and time at the end of their names: a name too long for its row
// is cut at its start, so two recordings a day apart at the same time still look different.
TEST_F(SavedVideos, ACutRecordingNameKeepsItsDateAndTime) {
    startToHome();
    fs::create_directories(appFolder());
    for (const char* n : {"recording_2024_03_05_14_07_09_123.mp4", "recording_2024_03_06_14_07_09_123.mp4"})
        std::ofstream(appFolder() / n) << "x";
    openList();
    Node& parent = *panel().parentOfitem;
    // The loop reads both children by index, so there must be exactly two. Which recording comes
    // first makes no difference.
    ASSERT_EQ(parent.childCount(), 2u);
    std::vector<std::vector<Color32>> drawn;
    for (size_t i = 0; i < 2; ++i) {
        const Text& name = *parent.child(i)->getComponent<Video_item>()->path_txt;
        const Rect r = name.node().rect()->rect();
        // Without this the test could pass for the wrong reason: names that fit are drawn whole
        // and differ anyway.
        ASSERT_GT(TextLayout::measure(name.text, name.style()).x, r.width) << "the name is cut";
        auto mask = Texture::create(1, 1);
        // The pixels are compared because the text fields always hold different names. The two
        // names differ in one digit of the day, 05 against 06, so a cut that dropped the day would
        // give two equal masks.
        TextLayout::renderMask(name.text, name.style(), r.width, r.height, 1, *mask);
        drawn.push_back(mask->getPixels32());
    }
    EXPECT_NE(drawn[0], drawn[1]) << "the two rows look the same";
}

TEST_F(SavedVideos, DeleteRemovesFileAndRowAndTheListStays) {
    startToHome();
    fs::create_directories(appFolder());
    std::ofstream(appFolder() / "a.mp4") << "x";
    openList();
    ASSERT_EQ(rows(), std::vector<std::string>{"a.mp4"});
    // Share first: nothing visible changes.
    Log::clear();
    // The log was cleared just before, so the empty log checked below covers the share alone.
    ASSERT_TRUE(harness->press("VideoShare"));
    harness->frames(2);
    EXPECT_TRUE(harness->log().empty());
    EXPECT_EQ(rows(), std::vector<std::string>{"a.mp4"});

    ASSERT_TRUE(harness->press("VideoDelete"));
    // The file is checked before the test steps a frame, the row only after one.
    EXPECT_FALSE(fs::exists(appFolder() / "a.mp4"));
    harness->frames(1);
    EXPECT_TRUE(panel().node().activeInHierarchy()) << "the panel stays on screen";
    EXPECT_TRUE(rows().empty());

    // A file deleted behind the list's back: its row's delete is no error, the list is rebuilt.
    std::ofstream(appFolder() / "b.mp4") << "x";
    std::ofstream(appFolder() / "c.mp4") << "x";
    // Hiding and showing the panel rebuilds the list, which gives the two new files their rows.
    panel().node().setActive(false);
    panel().node().setActive(true);
    harness->frames(1);
    fs::remove(appFolder() / "b.mp4");
    fs::remove(appFolder() / "c.mp4");
    Log::clear();
    // One press must clear both rows. Removing just the pressed row would leave the other, so an
    // empty result shows that the folder was read again.
    ASSERT_TRUE(harness->press("VideoDelete"));
    harness->frames(1);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(logIndex(harness->log(), "Exception"), -1);
}

TEST_F(SavedVideos, AFailedDeleteIsLoggedAndTheListIsNotRebuilt) {
    startToHome();
    fs::create_directories(appFolder());
    std::ofstream(appFolder() / "a.mp4") << "x";
    openList();
    // Behind the list's back the file became a folder with something in it: it cannot be removed,
    // even by root.
    fs::remove(appFolder() / "a.mp4");
    fs::create_directories(appFolder() / "a.mp4");
    // The content is what makes the removal fail: fs::remove takes away an empty folder but
    // refuses a filled one.
    std::ofstream(appFolder() / "a.mp4" / "keep") << "x";
    Log::clear();
    ASSERT_TRUE(harness->press("VideoDelete"));
    harness->frames(1);
    EXPECT_GE(logIndex(harness->log(), "cannot delete the video " + (appFolder() / "a.mp4").string()), 0);
    // Building the list logs this line. The log was cleared after the first build, so finding it
    // here would mean a second one.
    EXPECT_EQ(logIndex(harness->log(), "Generate_prfab"), -1) << "not rebuilt";
    EXPECT_EQ(rows(), std::vector<std::string>{"a.mp4"});
    // A recursive delete would have taken this file along with the folder.
    EXPECT_TRUE(fs::exists(appFolder() / "a.mp4" / "keep")) << "nothing lost";
}

TEST_F(SavedVideos, MissingAppFolderIsLoggedAndRowsStay) {
    startToHome();
    fs::create_directories(appFolder());
    std::ofstream(appFolder() / "a.mp4") << "x";
    openList();
    ASSERT_TRUE(harness->press("BackButton"));
    fs::remove_all(appFolder());
    // Drops the lines of the first opening, so the error searched for below can only come from the
    // second.
    Log::clear();
    openList();
    EXPECT_GE(logIndex(harness->log(), "cannot list the videos"), 0);
    // A folder that cannot be read is not treated as an empty one, which would have left no rows.
    EXPECT_EQ(rows(), std::vector<std::string>{"a.mp4"}) << "not rebuilt";
}

TEST_F(SavedVideos, PlayerShowsTheVideoOnBlackWithItsControlsAndSound) {
    startToHome();
    video("wide.mp4", 320, 180);
    openList();
    ASSERT_TRUE(harness->press("VideoPlay"));
    ASSERT_TRUE(FullScreenMovie::isShowing());
    // This reference is good only until the player is closed. The later parts of the test ask
    // FullScreenMovie::panel() again.
    MoviePlayerPanel& player = *FullScreenMovie::panel();
    // One second into the 2-second clip, so the time text reads 0:01 of 0:02 and the seek bar
    // stands at 1.0 / 2 = 0.5.
    harness->wait(1.0);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_NEAR(player.time(), 1.0, 0.05);
    EXPECT_TRUE(player.sound->isPlaying()) << "the sound plays through the audio engine";
    EXPECT_NEAR(player.sound->time(), player.time(), 0.1);
    EXPECT_EQ(player.timeText->text, "0:01 / 0:02");
    EXPECT_NEAR(player.seekBar->value, 0.5f, 0.05f);

    // A 16:9 video on a 9:16 screen: full width, black above and below.
    const fs::path shot = storage / "player.png";
    ASSERT_TRUE(harness->screenshot(shot.string()));
    auto frame = Texture::fromFile(shot.string());
    ASSERT_TRUE(frame);
    // getPixel counts y from the bottom. On a screen 360 wide the picture is 360 * 9 / 16 = 202.5
    // high, about y 219 to 421 around the centre, so y 580 lies in the upper black band and y 320
    // inside the picture.
    const Color32 above = frame->getPixel(180, 640 - 60), middle = frame->getPixel(180, 320);
    EXPECT_EQ(above, (Color32{0, 0, 0, 255})) << "black outside the picture";
    EXPECT_GT(int(middle.r) + middle.g + middle.b, 60) << "the picture in the middle";
    const Rect r = player.frame->node().rect()->rect();
    EXPECT_NEAR(r.width / r.height, 16.0f / 9.0f, 0.01f) << "aspect kept";

    ASSERT_TRUE(harness->press("MoviePlayPause"));
    EXPECT_FALSE(player.isPlaying());
    // The label names what the next press will do, not the current state.
    EXPECT_EQ(player.playLabel->text, "Play");
    harness->frames(5);
    EXPECT_NEAR(player.time(), 1.0, 0.05) << "paused";
    // Seek takes a fraction of the length as text: 0.25 of 2 seconds is 0.5 s. The time text drops
    // the fraction of a second and so shows 0:00.
    player.Seek("0.25");
    EXPECT_NEAR(player.time(), 0.5, 0.05);
    EXPECT_EQ(player.timeText->text, "0:00 / 0:02");
    ASSERT_TRUE(harness->press("MoviePlayPause"));
    harness->frames(3);
    EXPECT_TRUE(player.sound->isPlaying());
    // The seek was made while paused. Sound that went on from the pause point would be near 1.0 s,
    // about half a second from the picture and far outside the tolerance.
    EXPECT_NEAR(player.sound->time(), player.time(), 0.1) << "the sound resumes where the picture is";

    ASSERT_TRUE(harness->press("MovieClose"));
    // The player's node is looked up only after a frame has passed since the close.
    harness->frames(1);
    EXPECT_FALSE(FullScreenMovie::isShowing());
    EXPECT_EQ(Engine::instance().find("MoviePlayer"), nullptr);

    // The back key closes it as the close control does, and only it: the list stays.
    ASSERT_TRUE(harness->press("VideoPlay"));
    ASSERT_TRUE(FullScreenMovie::isShowing());
    harness->wait(0.5);
    harness->keyBack();
    harness->frames(1);
    EXPECT_FALSE(FullScreenMovie::isShowing());
    EXPECT_EQ(Engine::instance().find("MoviePlayer"), nullptr);
    EXPECT_TRUE(panel().node().activeInHierarchy()) << "back on the list";

    // Uimanager.PlayVideo opens the same player.
    EXPECT_TRUE(harness->call("Uimanager.PlayVideo", (appFolder() / "wide.mp4").string()));
    EXPECT_TRUE(FullScreenMovie::isShowing());
    // Half a second longer than the clip, so playback has to reach its end and stop both picture
    // and sound.
    harness->wait(2.5);
    EXPECT_FALSE(FullScreenMovie::panel()->isPlaying()) << "stops at the end";
    EXPECT_FALSE(FullScreenMovie::panel()->sound->isPlaying());
}

// A saved video that cannot be opened says so over the black player; the player closes as usual and
// the next video plays without the message.
TEST_F(SavedVideos, AVideoThatCannotBeOpenedSaysWhyAndTheNextOnePlays) {
    startToHome();
    fs::create_directories(appFolder());
    std::ofstream(appFolder() / "broken.mp4") << "oops!";
    openList();
    ASSERT_TRUE(harness->press("VideoPlay"));
    // The player opens even for a file it cannot play, since it is the place where the message
    // appears.
    ASSERT_TRUE(FullScreenMovie::isShowing());
    MoviePlayerPanel& player = *FullScreenMovie::panel();
    harness->frames(1);
    // Stops here if there is no message object, as the next lines dereference it.
    ASSERT_TRUE(player.message);
    EXPECT_TRUE(player.message->node().activeInHierarchy());
    EXPECT_TRUE(player.message->text.starts_with("Can't play this video: not a video file"))
        << player.message->text;
    const fs::path shot = storage / "broken.png";
    ASSERT_TRUE(harness->screenshot(shot.string()));
    auto frame = Texture::fromFile(shot.string());
    ASSERT_TRUE(frame);
    int lit = 0;
    // Scans the 160 rows around the centre at y 320 and counts pixels with red above 128. The
    // black background adds none, so the count comes from the text, and 300 of 160 * 360 = 57600
    // pixels is a low bar for thin letters.
    for (int y = 240; y < 400; ++y)
        for (int x = 0; x < frame->width(); ++x) lit += frame->getPixel(x, y).r > 128;
    EXPECT_GT(lit, 300) << "the message is drawn in the middle of the screen";
    ASSERT_TRUE(harness->press("MovieClose"));
    harness->frames(1);
    EXPECT_FALSE(FullScreenMovie::isShowing());
    EXPECT_TRUE(panel().node().activeInHierarchy()) << "back on the list";

    // Opened by path rather than by a row, because the list was built before good.mp4 existed.
    EXPECT_TRUE(harness->call("Uimanager.PlayVideo", video("good.mp4").string()));
    ASSERT_TRUE(FullScreenMovie::isShowing());
    harness->wait(0.5);
    EXPECT_TRUE(FullScreenMovie::panel()->isPlaying());
    // The message object is present in this player too, so the check is that it is hidden, not
    // that it is absent.
    EXPECT_FALSE(FullScreenMovie::panel()->message->node().activeInHierarchy());
}

}  // namespace
}  // namespace qelt::test
