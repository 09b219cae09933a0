// The editor controller on the real main scene: category panels, overlays, the play button, sliders,
// gallery pictures and the store page.
#include <sys/stat.h>

#include <vector>

#include "AppFixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Gui.h"
#include "platform/ui/GuiKeepOut.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "shell/Global.h"
#include "support/ScreenPlace.h"
#include "visuals/guiMenu.h"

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

Node* node(const std::string& name) {
    Node* found = nullptr;
    Engine::instance().forEachNode([&](Node& n) {
        if (!found && n.name == name) found = &n;
    });
    return found;
}

// How many screen pixels the immediate-mode controls of this frame change, above and below the screen
// row `split` (from the top): the same frame drawn with and without them, counting the pixels that
// differ by more than the last bit the drawing of other items in the same bands may change.
std::pair<int, int> guiPixels(float split) {
    const RenderTarget withControls = SceneRenderer::shared().renderScreenShot();
    Gui::beginFrame();
    const RenderTarget& without = SceneRenderer::shared().renderScreenShot();
    int above = 0, below = 0;
    for (int y = 0; y < without.height(); ++y)  // pixel rows count from the foot
        for (int x = 0; x < without.width(); ++x) {
            const Color32 a = withControls.pixel(x, y), b = without.pixel(x, y);
            if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8)
                ++(float(without.height() - 1 - y) < split ? above : below);
        }
    return {above, below};
}

// ShapeMagic's demo controls (a Red / Green / Blue toolbar, sliders, a toggle, labels) are laid out
// from the foot of the screen. In the editor they stay above the caption, the filter strip and the
// category chips, which show whole and take their taps; the demo controls still work, and where no
// editor controls are they stand where they always did.
TEST_F(Editor, ShapeMagicsDemoControlsLeaveTheCaptionAndTheBottomControlsClear) {
    Harness& h = editor();
    ASSERT_TRUE(h.call("Effectmanager.ShapeMagic"));
    h.frames(2);
    auto* menu = Engine::instance().findObjectOfType<guiMenu>();
    ASSERT_NE(menu, nullptr);
    const float clearFrom = onScreen(*node("EnterName")).y;
    ASSERT_LT(clearFrom, onScreen(*node("FilterStrip")).y);
    const auto [above, below] = guiPixels(clearFrom);
    EXPECT_GT(above, 2000) << "the demo controls are drawn";
    EXPECT_EQ(below, 0) << "pixels of the caption or the bottom controls under the demo controls";

    // The chip nearest the screen's bottom-right corner opens its panel; the toolbar takes a tap.
    tapAt(h, onScreen(*node("FestivalChip")).center());
    EXPECT_TRUE(controller().festival->activeSelf());
    EXPECT_EQ(menu->tgInt, 0);
    const float gw = menu->guiWidth, gh = menu->guiHeight;
    const auto green = [&](Rect area) {
        return Vec2{area.width - gw + (gw - 30) / 2, area.height - gh + 35};
    };
    tapAt(h, green(Gui::area()));
    EXPECT_EQ(menu->tgInt, 1) << "the Green tab";

    // Without the editor's controls the toolbar is at the screen's foot, as it always was.
    Engine::instance().forEachNode([](Node& n) {
        if (auto* k = n.getComponent<GuiKeepOut>()) k->setEnabled(false);
    });
    h.frames(1);
    const Rect screen{0, 0, float(Screen::width()), float(Screen::height())};
    EXPECT_EQ(Gui::area(), screen);
    menu->tgInt = 0;
    tapAt(h, green(screen));
    EXPECT_EQ(menu->tgInt, 1);
}

// The editor's dialogs cover ShapeMagic's demo controls as they cover the rest of the editor: while
// one is open the controls neither show nor take a tap; closed, they are back.
TEST_F(Editor, TheEditorsDialogsCoverShapeMagicsDemoControls) {
    Harness& h = editor();
    ASSERT_TRUE(h.call("Effectmanager.ShapeMagic"));
    h.frames(2);
    auto* menu = Engine::instance().findObjectOfType<guiMenu>();
    ASSERT_NE(menu, nullptr);
    const float gw = menu->guiWidth, gh = menu->guiHeight;
    const Rect area = Gui::area();
    const Vec2 green{area.width - gw + (gw - 30) / 2, area.height - gh + 35};
    for (const char* opener : {"TextButton", "SaveButton", "MusicButton", "PhotoButton"}) {
        SCOPED_TRACE(opener);
        ASSERT_TRUE(h.press(opener));
        h.frames(3);
        EXPECT_EQ(guiPixels(0).second, 0) << "demo controls over the dialog";
        tapAt(h, green);
        EXPECT_EQ(menu->tgInt, 0) << "the tap went to the demo controls under the dialog";
        h.keyBack();
        h.frames(2);
        EXPECT_EQ(Gui::area(), area) << "the dialog is closed";
        EXPECT_GT(guiPixels(0).second, 2000) << "the demo controls are back";
    }
}

// In a window of another shape (a wide desktop window, a narrow one) the editor's controls stay over
// the portrait picture, laid out as on a 9:16 screen, and take their taps there.
TEST_F(Editor, TheControlsStayOverThePictureInAWindowOfAnyShape) {
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{540, 1280}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        HarnessOptions o;
        o.storage = storage.string();
        o.width = width;
        o.height = height;
        harness = std::make_unique<Harness>(o);
        Harness& h = *harness;
        h.start("Main Scean");
        h.frames(2);
        ASSERT_TRUE(h.press("PlayButton"));
        h.frames(2);
        Rect picture = node("ChangeGraph")->getComponent<Canvas>()->layoutArea();
        picture.y = float(height) - picture.yMax();  // from the top, as onScreen gives
        for (const char* control :
             {"MusicButton", "OverlayButton", "SaveButton", "BeatRow", "SpeedRow", "PhotoButton",
              "TextButton", "FilterStrip", "GeneralChip", "FestivalChip"}) {
            const Rect r = onScreen(*node(control));
            EXPECT_TRUE(r.x >= picture.x - 1 && r.xMax() <= picture.xMax() + 1 && r.y >= picture.y - 1 &&
                        r.yMax() <= picture.yMax() + 1)
                << control << " lies outside the picture";
        }
        tapAt(h, onScreen(*node("FestivalChip")).center());
        EXPECT_TRUE(controller().festival->activeSelf()) << "the chip takes its tap";
    }
}

// On the desktop the wheel scrolls the rows that only move sideways: the filter chips and a
// category's effect buttons show those further right, and come back, not beyond their ends.
TEST_F(Editor, TheWheelScrollsTheFilterChipsAndTheEffectButtonsSideways) {
    Harness& h = editor();
    ASSERT_TRUE(h.press("GeneralChip"));
    h.frames(2);
    for (const char* row : {"FilterStrip", "GenrealEffectPanal"}) {
        SCOPED_TRACE(row);
        Node* strip = node(row);
        Node* content = strip->getComponent<ScrollRect>()->content.get();
        ASSERT_NE(content, nullptr);
        const float start = content->rect()->anchoredPosition.x;
        // Over the middle of the row's chips or buttons.
        const Vec2 over{onScreen(*strip).center().x, onScreen(*content).center().y};
        Input::feedMouseMove({over.x, float(Screen::height()) - over.y});
        Input::feedScroll(-3);  // towards the user
        h.frames(1);
        EXPECT_LT(content->rect()->anchoredPosition.x, start - 60) << "the row shows what is to its right";
        Input::feedScroll(100);
        h.frames(1);
        EXPECT_FLOAT_EQ(content->rect()->anchoredPosition.x, start) << "back at its start, not beyond";
    }
}

}  // namespace
}  // namespace qelt::test
