// The editor controller on the real main scene: category panels, overlays, the play button, sliders,
// gallery pictures and the store page.
#include <sys/stat.h>

#include <vector>

#include "AppFixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "shell/Global.h"

namespace qelt::test {
namespace {

class Editor : public EditorApp {
  protected:
    // The nine panels, in the controller's order, and which of them are shown.
    std::vector<bool> shown() {
        ButtonController& c = controller();
        std::vector<bool> out;
        for (auto* p : {&c.GenrealEffectPanal, &c.EffectListPanal, &c.SmokeEffectPanal, &c.LoveEffectPanal,
                        &c.GodEffectPanal, &c.BabyEffectPanal, &c.HappyBirthDay, &c.Neon, &c.festival})
            out.push_back((*p)->activeSelf());
        return out;
    }
    static std::vector<bool> only(int index) {
        std::vector<bool> v(9, false);
        v[size_t(index)] = true;
        return v;
    }
};

TEST_F(Editor, EachCategoryOperationShowsOnePanel) {
    Harness& h = editor();
    EXPECT_EQ(shown(), only(1)) << "the scene starts on the category list";
    struct Case {
        const char* op;
        int panel;
    };
    for (Case c : {Case{"GenrealBtn", 0}, Case{"SmokeBtn", 2}, Case{"LoveBtn", 3}, Case{"GodBtn", 4},
                   Case{"BabyBtn", 5}, Case{"BirthdayBtn", 6}, Case{"neonBtn", 7}, Case{"festivalBtn", 8},
                   Case{"Effectback", 1}}) {
        h.call(std::string("ButtonController.") + c.op);
        EXPECT_EQ(shown(), only(c.panel)) << c.op;
    }
    h.call("ButtonController.SmokeBtn");
    h.call("ButtonController.GodBtn");
    EXPECT_EQ(shown(), only(4));
    h.frames(1);
    EXPECT_TRUE(h.press("Back")) << "the back chip of the shown panel";
    EXPECT_EQ(shown(), only(1));
    EXPECT_TRUE(h.press("LoveChip"));
    EXPECT_EQ(shown(), only(3));
}

TEST_F(Editor, OverlayCyclesFromTheSecondEntry) {
    Harness& h = editor();
    ButtonController& c = controller();
    ASSERT_EQ(c.Overly.size(), 3u);
    for (int want : {1, 2, 0}) {
        ASSERT_TRUE(h.press("OverlayButton"));
        EXPECT_EQ(c.spriteindex, want);
        EXPECT_EQ(c.layer->sprite, c.Overly[size_t(want)]);
    }
    c.Overly.resize(1);
    h.call("ButtonController.Ouverlay");
    EXPECT_EQ(c.spriteindex, 0);
    c.Overly.clear();
    Log::clear();
    h.call("ButtonController.Ouverlay");
    EXPECT_EQ(Log::texts().size(), 1u) << "an empty list is one log line, not a failure";
    EXPECT_EQ(c.spriteindex, 0);
}

TEST_F(Editor, PlayButtonAndAudioChekFollowThePlayer) {
    Harness& h = editor();
    ButtonController& c = controller();
    EXPECT_FALSE(c.AudioChek);
    EXPECT_TRUE(c.PlayBtn->activeSelf());
    Log::clear();
    ASSERT_TRUE(h.press("PlayBtn"));
    EXPECT_TRUE(c.AudioChek) << "at once, before the next frame step";
    EXPECT_EQ(Log::texts(), (std::vector<std::string>{"Play Enter", "Clip::demo_song"}));
    h.frames(1);
    EXPECT_FALSE(c.PlayBtn->activeSelf());
    h.wait(1);
    EXPECT_GT(player().time(), 0.9);
    h.call("ButtonController.AudioPlayBtn");
    h.frames(1);
    EXPECT_LT(player().time(), 0.1) << "pressing again restarts the song";
    EXPECT_TRUE(c.AudioChek);
    player().stop();
    h.frames(1);
    EXPECT_FALSE(c.AudioChek);
    EXPECT_TRUE(c.PlayBtn->activeSelf());
}

TEST_F(Editor, ThePlayButtonComesBackWhenASongEnds) {
    fs::path p = song("Music/short.wav", 0.5);
    Harness& h = editor();
    h.call("ButtonController.MusicGet", p.string());
    ASSERT_TRUE(player().getClip()->waitUntilComplete(20));
    h.frames(2);
    EXPECT_TRUE(controller().AudioChek);
    EXPECT_FALSE(controller().PlayBtn->activeSelf());
    h.wait(1);
    EXPECT_FALSE(controller().AudioChek);
    EXPECT_TRUE(controller().PlayBtn->activeSelf());
}

TEST_F(Editor, SlidersTakeTheirPresets) {
    Harness& h = editor();
    h.call("ButtonController.Beatbtn");
    h.call("ButtonController.Speedbtn");
    EXPECT_FLOAT_EQ(controller().Beat->value, 0.54f);
    EXPECT_FLOAT_EQ(controller().Speed->value, 0.71f);
}

TEST_F(Editor, StartKeepsTheScreenAwakeAndRateOpensTheStorePage) {
    Screen::setSleepTimeout(30);
    Harness& h = editor();
    EXPECT_EQ(Screen::sleepTimeout(), Screen::kNeverSleep);
    h.call("ButtonController.RateApp");
    ASSERT_FALSE(Application::openedUrls().empty());
    EXPECT_EQ(Application::openedUrls().back(), Application::storePageUrl());
}

TEST_F(Editor, GellaryShowsAWidePictureWholeEverywhere) {
    auto source = Texture::create(1920, 1080);
    source->fill({40, 120, 220, 255});
    std::vector<uint8_t> png = source->encodeToPng();
    fs::path file = storage / "wide.png";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    Harness& h = editor();
    ButtonController& c = controller();
    ASSERT_GE(c.themeImage.size(), 1u);
    h.call("ButtonController.Gellary", file.string());
    ASSERT_TRUE(c.thisTexture);
    EXPECT_EQ(c.thisTexture->width(), 1920);
    EXPECT_EQ(c.thisTexture->height(), 1080);
    EXPECT_EQ(Global::CurrantTexture, c.thisTexture);
    EXPECT_EQ(c.myImage->sprite->texture, c.thisTexture);
    EXPECT_EQ(c.myImage->sprite->rect, (Rect{0, 0, 1920, 1080}));
    for (auto& image : c.themeImage) {
        EXPECT_EQ(image->sprite->texture, c.thisTexture);
        EXPECT_EQ(image->sprite->rect, (Rect{0, 0, 1920, 1080}));
        EXPECT_EQ(image->sprite->pivot, (Vec2{0.5f, 0.5f}));
        EXPECT_FLOAT_EQ(image->sprite->pixelsPerUnit, 100);
    }
    // A file that cannot be read replaces only the controller's own texture.
    auto shownBefore = c.myImage->sprite;
    auto textureBefore = Global::CurrantTexture;
    fs::create_directories(storage / "folder.png");
    ::mkfifo((storage / "pipe.png").c_str(), 0644);
    // A folder, a fifo or a device is named at once, not thrown from the stream, waited for or read
    // without end.
    const std::pair<fs::path, std::string> unreadable[] = {
        {storage / "missing.png", "cannot read picture: no such file"},
        {storage / "folder.png", "cannot read picture: a folder, not a file"},
        {storage / "pipe.png", "cannot read picture: a named pipe (fifo), not a file"},
        {"/dev/zero", "cannot read picture: a device, not a file"}};
    for (auto& [path, said] : unreadable) {
        Log::clear();
        h.call("ButtonController.Gellary", path.string());
        EXPECT_TRUE(Log::contains(said)) << path;
        EXPECT_EQ(c.thisTexture->width(), 100);
        EXPECT_EQ(c.myImage->sprite, shownBefore);
        EXPECT_EQ(Global::CurrantTexture, textureBefore);
    }
}

}  // namespace
}  // namespace qelt::test
