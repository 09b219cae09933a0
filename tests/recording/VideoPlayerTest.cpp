// The in-app player: a video chosen in the scene plays into a picture widget with its sound.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio/AudioSource.h"
#include "platform/desktop/Harness.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"
#include "recording/videoPlayerScript.h"
#include "support/FixtureFiles.h"
#include "support/TestFolder.h"

namespace qelt::test {

namespace fs = std::filesystem;

class InAppPlayer : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = freshTestFolder("player-");
        video = (fs::path(QELT_TEST_TMP) / "player-videos" / "red_then_blue.mp4").string();
        // One second of red, then one of blue, under a two-second tone: the colour at the centre
        // tells which half is playing.
        ASSERT_TRUE(makeWithFfmpeg(
            "-f lavfi -i color=red:s=64x96:r=30:d=1 -f lavfi -i color=blue:s=64x96:r=30:d=1 -f lavfi -i "
            "sine=frequency=440:duration=2 -filter_complex '[0:v][1:v]concat=n=2:v=1[v]' -map '[v]' -map 2:a "
            "-c:v libx264 -pix_fmt yuv420p -c:a aac -f mp4",
            video));
        HarnessOptions o;
        o.storage = (dir / "storage").string();
        harness = std::make_unique<Harness>(o);
    }

    // A scene object with the widget, the sound and the player, wired as a scene would.
    videoPlayerScript* build(const std::string& url) {
        Node* n = Engine::instance().createScene("player").addRoot("Player");
        // The node stays inactive until everything is wired, so that no component starts with its
        // references still unset.
        n->setActive(false);
        auto* image = n->addComponent<RawImage>();
        auto* sound = n->addComponent<AudioSource>();
        auto* player = n->addComponent<VideoPlayer>();
        auto* script = n->addComponent<videoPlayerScript>();
        // With this off, activating the node does not start the sound by itself, so a playing
        // source shows that the player or the script started it.
        sound->playOnAwake = false;
        player->url = url;
        player->audioOutput = sound;
        script->rawImage = image;
        script->videoPlayer = player;
        script->Audio = sound;
        n->setActive(true);
        return script;
    }

    // The middle of the 64x96 picture, (32, 48), lies far from any edge.
    static Color32 centre(const Texture& t) { return t.getPixel(t.width() / 2, t.height() / 2); }

    fs::path dir;
    std::string video;
    std::unique_ptr<Harness> harness;
};

TEST_F(InAppPlayer, APreparedVideoStartsInTheFirstFrameWithPictureAndSound) {
    ASSERT_TRUE(fs::exists(video));
    videoPlayerScript* s = build(video);
    harness->frames(1);
    // The spelling has to match the logged text exactly.
    EXPECT_TRUE(Log::contains("Video Showw"));
    ASSERT_TRUE(s->videoPlayer->isPrepared());
    EXPECT_TRUE(s->videoPlayer->isPlaying());
    EXPECT_TRUE(s->Audio->isPlaying());
    ASSERT_EQ(s->rawImage->texture, s->videoPlayer->texture());
    // Half a second in is the middle of the red part; one more second lands near 1.5 s, the middle
    // of the blue. The limits of 200 and 60 leave room for colour shifts from lossy encoding.
    harness->wait(0.5);
    Color32 red = centre(*s->rawImage->texture);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.b, 60);
    harness->wait(1.0);
    Color32 blue = centre(*s->rawImage->texture);
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 60);
}

TEST_F(InAppPlayer, AVideoThatCannotBePreparedIsStartedAnywayAfterOneSecond) {
    // The test's folder is fresh and nothing writes this file, so opening it must fail.
    videoPlayerScript* s = build((dir / "missing.mp4").string());
    harness->frames(2);
    EXPECT_FALSE(s->videoPlayer->isPrepared());
    EXPECT_TRUE(Log::contains("cannot open video"));
    // No texture yet: the script is still waiting for the player to become prepared.
    EXPECT_EQ(s->rawImage->texture, nullptr);
    // Goes 0.1 s past the one-second wait, so the check does not hang on the exact frame in which
    // it ends. The texture is then assigned although preparing failed.
    harness->wait(1.1);
    EXPECT_EQ(s->rawImage->texture, s->videoPlayer->texture());
}

}  // namespace qelt::test
