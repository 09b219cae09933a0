// One user's session as a headless script: pick a photo in the gallery picker, type a Devanagari
// caption with emoji, record, open "My videos", play the video, delete it. At each step the log, a
// screenshot and the app folder must tell the same story.
#include <filesystem>

#include "PhotoSupport.h"
#include "RecordingFixture.h"
#include "platform/desktop/ScriptRunner.h"
#include "platform/media/FullScreenMovie.h"
#include "platform/media/MoviePlayerPanel.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/ButtonController.h"
#include "shell/Uimanager.h"

namespace qelt::test {
namespace {

namespace fs = std::filesystem;

class Session : public RecordingTest {
  protected:
    void run(const std::string& script) {
        std::string error;
        ASSERT_TRUE(runScript(*harness, script, error)) << error;
    }
    std::shared_ptr<Texture> shot(const std::string& name) {
        auto t = Texture::fromFile((storage / "shots" / name).string());
        EXPECT_TRUE(t) << name;
        return t;
    }
    bool logged(const std::string& line) { return logIndex(harness->log(), line) >= 0; }
    std::vector<std::string> videos() {
        std::vector<std::string> out;
        for (auto& f : filesIn(appFolder()))
            if (f.ends_with(".mp4")) out.push_back(f);
        return out;
    }
};

bool near(Color32 a, Color32 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

TEST_F(Session, PickCaptionRecordListPlayDelete) {
    // A pure green photo: easy to find in the screenshots and in the video.
    const fs::path photo = storage / "DCIM/Camera/IMG_0042.jpg";
    makePicture(photo, "color=0x20c040:size=1200x1600");
    const std::string song = makeTone(songs, 2.0);
    startToHome();
    const std::string shots = (storage / "shots").string();

    // 1. The picker panel, then the pick.
    // The music player effect (the editor's start-up one is drawn at random) leaves the photo clear.
    run("press PlayButton\nframes 1\ncall Effectmanager.Music\npress PhotoButton\nframes 2\nscreenshot " +
        shots + "/picker.png\n");
    {
        auto s = shot("picker.png");
        // The one cell (top of the grid) shows the photo's green.
        EXPECT_TRUE(near(s->getPixel(180, 640 - 140), {32, 192, 64, 255}, 24)) << "thumbnail on screen";
    }
    run("press GalleryThumb0\nframes 2\n");
    EXPECT_TRUE(logged("Image path: " + photo.string()));
    EXPECT_EQ(Uimanager::instance().MainImage->sprite->texture->width(), 1200);

    // 2. The caption, typed into the popup.
    const std::string caption = "जय श्री राम 🎉";
    run("press TextButton\nframes 1\npress CaptionInput\ntype " + caption + "\nframes 1\nscreenshot " +
        shots + "/popup.png\npress CaptionDone\nframes 1\nscreenshot " + shots + "/editor.png\n");
    EXPECT_EQ(Engine::instance().find("EnterName")->getComponent<Text>()->text, caption);
    {
        auto s = shot("editor.png");
        EXPECT_TRUE(near(s->getPixel(30, 640 - 330), {32, 192, 64, 255}, 30))
            << "the photo behind the editor";
    }

    // 3. Record at 360 x 640; the folder then holds exactly the one new video.
    ASSERT_TRUE(videos().empty());
    run("call ButtonController.MusicGet " + song +
        "\nframes 1\npress SaveButton\nframes 1\npress Size360Button\n");
    ASSERT_TRUE(recordUntilDone(6));
    harness->frames(3);
    const std::string path = cam().lastResult.path;
    ASSERT_TRUE(cam().lastResult.ok) << cam().lastResult.error;
    EXPECT_TRUE(logged("ending caaled"));
    // The next video starts from the default picture, the theme pictures with the background.
    EXPECT_EQ(Uimanager::instance().MainImage->sprite, Uimanager::instance().defaultSprite);
    for (const auto& image : ButtonController::Instance->themeImage)
        EXPECT_EQ(image->sprite, Uimanager::instance().defaultSprite) << image->node().name;
    ASSERT_EQ(videos(), std::vector<std::string>{fs::path(path).filename().string()});
    const fs::path frame = storage / "video-frame.png";
    ASSERT_EQ(
        std::system(("ffmpeg -loglevel error -y -ss 1 -i '" + path + "' -frames:v 1 '" + frame.string() + "'")
                        .c_str()),
        0);
    auto still = Texture::fromFile(frame.string());
    ASSERT_TRUE(still);
    EXPECT_TRUE(near(still->getPixel(15, 320), {32, 192, 64, 255}, 30)) << "the photo is in the video";

    // 4. "My videos" lists it, the player shows it, then delete empties list and folder.
    Log::clear();
    run("press VideosButton\nframes 1\nscreenshot " + shots +
        "/list.png\npress VideoPlay\nwait 1\nscreenshot " + shots + "/player.png\n");
    EXPECT_TRUE(logged("Generate_prfab"));
    ASSERT_TRUE(FullScreenMovie::isShowing());
    EXPECT_NEAR(FullScreenMovie::panel()->time(), 1.0, 0.05);
    {
        auto s = shot("player.png");
        EXPECT_TRUE(near(s->getPixel(15, 320), {32, 192, 64, 255}, 30)) << "the player shows the video";
    }
    run("press MovieClose\nframes 1\npress VideoDelete\nframes 1\nscreenshot " + shots + "/deleted.png\n");
    EXPECT_TRUE(videos().empty());
    {
        // Against the list's screenshot: the row's band (rows 100..155 from the top) is gone, the rest
        // of the panel is as it was.
        auto listed = shot("list.png"), deleted = shot("deleted.png");
        ASSERT_TRUE(listed && deleted);
        auto changed = [&](int top, int bottom) {
            int n = 0, all = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = 20; x < 340; ++x, ++all)
                    n += !near(listed->getPixel(x, 639 - y), deleted->getPixel(x, 639 - y), 12);
            return double(n) / all;
        };
        EXPECT_GT(changed(100, 155), 0.5) << "the row is no longer on screen";
        EXPECT_LT(changed(200, 540), 0.01) << "the panel stays";
    }
    EXPECT_EQ(logIndex(harness->log(), "Generate_prfab", logIndex(harness->log(), "Generate_prfab") + 1) > 0,
              true)
        << "the list was rebuilt after the delete";
    EXPECT_EQ(Engine::instance().find("Video_item"), nullptr);
    EXPECT_FALSE(FullScreenMovie::isShowing());
}

}  // namespace
}  // namespace qelt::test
