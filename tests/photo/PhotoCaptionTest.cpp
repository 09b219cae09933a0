// The background photo and the caption on the real main scene: the gallery picker panel, the pick
// callback, the caption popup, the caption editor and the grey conversion.
#include <filesystem>
#include <vector>

#include "AppFixture.h"
#include "PhotoSupport.h"
#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/gallery/GalleryCell.h"
#include "platform/gallery/GalleryPicker.h"
#include "platform/gallery/ThumbnailCache.h"
#include "platform/render/TextLayout.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "shell/ButtonController.h"
#include "shell/Image2Grayscale.h"
#include "shell/TextFinder.h"
#include "shell/VideoEditor.h"

namespace qelt::test {
namespace {

class Photo : public EditorApp {
  protected:
    std::shared_ptr<Sprite> background() { return Uimanager::instance().MainImage->sprite; }
    Text& caption() { return *Engine::instance().find("EnterName")->getComponent<Text>(); }
    bool logged(const std::string& line) {
        for (auto& l : harness->log())
            if (l == line) return true;
        return false;
    }
    size_t countLogged(const std::string& prefix) {
        size_t n = 0;
        for (auto& l : harness->log()) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    // A node's rect in screen pixels (origin bottom-left), through its screen-space canvas.
    static Rect onScreen(const Node& n) {
        const Node* root = &n;
        while (root->parent() &&
               !(root->getComponent<Canvas>() && root->getComponent<Canvas>()->isRootCanvas()))
            root = root->parent();
        const Canvas& canvas = *root->getComponent<Canvas>();
        const Rect r = n.rect()->rect(), rootRect = canvas.node().rect()->rect(), area = canvas.layoutArea();
        const Mat4 m = canvas.nodeToCanvas(n);
        const Vec3 a = m.transformPoint({r.x, r.y, 0}),
                   b = m.transformPoint({r.x + r.width, r.y + r.height, 0});
        const float k = canvas.scaleFactor();
        return Rect{(a.x - rootRect.x) * k + area.x, (a.y - rootRect.y) * k + area.y, (b.x - a.x) * k,
                    (b.y - a.y) * k};
    }
    void setTime(const fs::path& p, int minutesAgo) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
    }
};

TEST_F(Photo, PickerOffersPicturesNewestFirstAndThePickShowsAtFullSize) {
    makePicture(storage / "DCIM/Camera/IMG_1.jpg", "testsrc2=size=3000x2000");
    makePicture(storage / "Pictures/Holiday/beach.png", "color=blue:size=300x200");
    makePicture(storage / "Download/flyer.jpeg", "color=red:size=200x300");
    touch("Download/readme.txt");
    touch("Music/cover.png");  // not a picture folder
    setTime(storage / "DCIM/Camera/IMG_1.jpg", 1);
    setTime(storage / "Pictures/Holiday/beach.png", 30);
    setTime(storage / "Download/flyer.jpeg", 10);

    Harness& h = editor();
    ASSERT_TRUE(h.press("PhotoButton"));
    ASSERT_TRUE(GalleryPicker::isOpen());
    h.frames(1);
    std::vector<std::string> shown;
    for (int i = 0; Node* n = Engine::instance().find("GalleryThumb" + std::to_string(i)); ++i) {
        auto* cell = n->getComponent<GalleryCell>();
        shown.push_back(fs::path(cell->path).filename().string());
        EXPECT_TRUE(cell->thumbnail->node().activeSelf()) << "thumbnail decoded and shown: " << cell->path;
        EXPECT_LE(std::max(cell->thumbnail->texture->width(), cell->thumbnail->texture->height()),
                  ThumbnailCache::kSize);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"IMG_1.jpg", "flyer.jpeg", "beach.png"}));

    ASSERT_TRUE(h.press("GalleryThumb0"));
    EXPECT_FALSE(GalleryPicker::isOpen());
    EXPECT_TRUE(logged("Image path: " + (storage / "DCIM/Camera/IMG_1.jpg").string()));
    ASSERT_TRUE(background()->texture);
    EXPECT_EQ(background()->texture->width(), 3000) << "the file's full pixels, no downscaling";
    EXPECT_EQ(background()->texture->height(), 2000);
    EXPECT_EQ(background()->rect, (Rect{0, 0, 3000, 2000}));
    EXPECT_TRUE(background()->texture->mipmapsCurrent());
    h.frames(2);
    EXPECT_EQ(Engine::instance().find("GalleryThumb0"), nullptr) << "the panel is gone";

    // Reopened: the thumbnails come from the cache.
    const uint64_t decodes = ThumbnailCache::shared().decodeCount();
    ASSERT_TRUE(h.press("PhotoButton"));
    EXPECT_EQ(ThumbnailCache::shared().decodeCount(), decodes);
    ASSERT_TRUE(h.press("GalleryCancel"));
}

// The exporter checks its photo before the app starts and hands the loaded picture on to the pick:
// the photo is decoded once. A file rewritten between check and pick is decoded afresh.
TEST_F(Photo, APickHandedItsCheckedPictureDecodesItOnce) {
    // Outside the picture folders, so the picker decodes no thumbnail of it.
    const fs::path photo = storage / "exports/big.png";
    Harness& h = editor();
    struct Case {
        const char* name;
        const char* rewriteWith;  // nullptr: the file stays as checked
        uint64_t decodesAtPick;
        Color32 shown;
    };
    for (const Case& c : {Case{"unchanged", nullptr, 0, {0, 0, 255, 255}},
                          Case{"rewritten", "color=red:size=1200x1600", 1, {255, 0, 0, 255}}}) {
        makePicture(photo, "color=blue:size=1200x1600");
        auto checked = GalleryPicker::LoadImageAtPath(photo.string(), -1, true, false);
        ASSERT_TRUE(checked) << c.name;
        if (c.rewriteWith) makePicture(photo, c.rewriteWith);
        const uint64_t decodes = Texture::decodeCount();
        ASSERT_TRUE(h.press("PhotoButton"));
        GalleryPicker::answer(photo.string(), checked);
        EXPECT_EQ(Texture::decodeCount() - decodes, c.decodesAtPick) << c.name;
        ASSERT_TRUE(background()->texture) << c.name;
        EXPECT_EQ(background()->texture.get(), checked.get())
            << c.name << ": the checked texture is the one shown";
        const Color32 shown = background()->texture->getPixel(600, 800);
        EXPECT_LE(std::abs(shown.r - c.shown.r) + std::abs(shown.b - c.shown.b), 4) << c.name;
        EXPECT_TRUE(background()->texture->mipmapsCurrent()) << c.name;
        h.frames(1);
    }
}

TEST_F(Photo, CancelAndUnreadablePicksKeepThePicture) {
    makePicture(storage / "Pictures/ok.png", "color=green:size=64x64");
    std::ofstream(storage / "Pictures/broken.jpg") << "\xff\xd8\xff garbage";
    setTime(storage / "Pictures/broken.jpg", 1);
    setTime(storage / "Pictures/ok.png", 5);
    Harness& h = editor();
    const auto before = background();
    struct Case {
        const char* press;
        std::string expectLog;
        bool logsFailure;
    };
    const std::string broken = (storage / "Pictures/broken.jpg").string();
    // In the grid the file that cannot be shown says so, rather than waiting for ever; the good one shows.
    ASSERT_TRUE(h.press("PhotoButton"));
    h.frames(1);
    for (const auto& [name, readable] :
         {std::pair{"GalleryThumb0", false}, std::pair{"GalleryThumb1", true}}) {
        auto& cell = *Engine::instance().find(name)->getComponent<GalleryCell>();
        EXPECT_EQ(cell.thumbnail->node().activeInHierarchy(), readable) << cell.path;
        EXPECT_EQ(cell.unreadable->activeInHierarchy(), !readable) << cell.path;
        EXPECT_FALSE(cell.waiting->activeInHierarchy()) << cell.path;
    }
    ASSERT_TRUE(h.press("GalleryCancel"));
    h.frames(1);
    for (const Case& c :
         {Case{"GalleryCancel", "Image path: ", false}, Case{"back key", "Image path: ", false},
          Case{"GalleryThumb0", "Image path: " + broken, true}}) {
        Log::clear();
        ASSERT_TRUE(h.press("PhotoButton"));
        h.frames(1);
        if (c.press == std::string("back key"))
            h.keyBack();
        else
            ASSERT_TRUE(h.press(c.press)) << c.press;
        EXPECT_FALSE(GalleryPicker::isOpen()) << c.press;
        EXPECT_TRUE(logged(c.expectLog)) << c.press;
        EXPECT_EQ(logged("Couldn't load texture from " + broken), c.logsFailure) << c.press;
        EXPECT_EQ(countLogged("Image path: "), 1u);
        EXPECT_EQ(background(), before) << c.press << ": the picture stays";
        h.frames(1);
    }
    // A second tap while the picker is open changes nothing; one answer ends the one pick.
    ASSERT_TRUE(h.press("PhotoButton"));
    EXPECT_TRUE(h.call("Uimanager.OnGalleryBnt_click"));
    h.frames(1);
    Log::clear();
    ASSERT_TRUE(h.press("GalleryThumb1"));
    EXPECT_EQ(countLogged("Image path: "), 1u);
    EXPECT_EQ(background()->texture->width(), 64);
}

// The pick also fills the editor's theme pictures (the thumbnail by the Music button, the filter chips'
// previews, the photo inside the Lotus effect), each with a centred cut of the photo in its own shape.
TEST_F(Photo, ThePickFillsTheThemePicturesUnstretched) {
    makePicture(storage / "DCIM/portrait.jpg", "color=0x20c040:size=900x1600");
    Harness& h = editor();
    ASSERT_TRUE(h.call("Effectmanager.Lotus"));
    ASSERT_TRUE(h.press("PhotoButton"));
    h.frames(1);
    ASSERT_TRUE(h.press("GalleryThumb0"));
    ASSERT_TRUE(h.press("PlayBtn"));  // the play button, shown while the song is still, hides the lotus
    h.frames(2);
    const auto& themes = ButtonController::Instance->themeImage;
    ASSERT_GE(themes.size(), 3u);
    for (const auto& image : themes) {
        const std::string name = image->node().name;
        ASSERT_TRUE(image->sprite) << name;
        EXPECT_EQ(image->sprite->texture, background()->texture) << name;
        const Rect cut = image->sprite->rect, box = image->node().rect()->rect();
        EXPECT_NEAR(cut.width / cut.height, box.width / box.height, 0.01) << name << ": stretched";
        EXPECT_NEAR(cut.x + cut.width / 2, 450, 1) << name << ": not centred";
        EXPECT_NEAR(cut.y + cut.height / 2, 800, 1) << name << ": not centred";
    }
    const fs::path shot = storage / "editor.png";
    ASSERT_TRUE(h.screenshot(shot.string()));
    auto screen = Texture::fromFile(shot.string());
    ASSERT_TRUE(screen);
    for (const char* name : {"PhotoThumb", "LotusPhoto"}) {
        Node* n = Engine::instance().find(name);
        ASSERT_TRUE(n && n->activeInHierarchy()) << name;
        const Rect r = onScreen(*n);
        const Color32 c = screen->getPixel(int(r.x + r.width / 2), int(r.y + r.height / 2));
        EXPECT_TRUE(std::abs(c.r - 0x20) + std::abs(c.g - 0xc0) + std::abs(c.b - 0x40) < 60)
            << name << " shows " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST_F(Photo, PickerGridScrollsToPicturesBelowTheScreenAndATapThereIsThePick) {
    constexpr int kPictures = 21;  // seven rows of three: more than the screen holds
    for (int i = 0; i < kPictures; ++i) {
        const fs::path p = storage / ("Pictures/p" + std::to_string(i) + ".png");
        auto t = Texture::create(32, 24);
        t->setPixels32(std::vector<Color32>(32 * 24, Color32{uint8_t(i * 12), 90, 200, 255}));
        fs::create_directories(p.parent_path());
        const std::vector<uint8_t> png = t->encodeToPng();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        setTime(p, i);  // p0 newest, so the last cell is p20
    }
    Harness& h = editor();
    ASSERT_TRUE(h.press("PhotoButton"));
    h.frames(1);
    Node* last = Engine::instance().find("GalleryThumb" + std::to_string(kPictures - 1));
    ASSERT_TRUE(last);
    auto onScreen = [](const Node& n) { return Photo::onScreen(n); };
    const Rect window = onScreen(*Engine::instance().find("Scroll"));
    EXPECT_LT(onScreen(*last).y + onScreen(*last).height, window.y) << "the last cell is below the window";

    // The wheel towards the user scrolls down to the end.
    Input::feedMouseMove({window.x + window.width / 2, window.y + window.height / 2});
    Input::feedScroll(-100);
    h.frames(1);
    const Rect cell = onScreen(*last);
    EXPECT_GE(cell.y, window.y) << "now inside the window";
    EXPECT_LE(cell.y + cell.height, window.y + window.height);
    const Vec2 c{cell.x + cell.width / 2, cell.y + cell.height / 2};

    Log::clear();
    Input::feedMouseMove(c);
    Input::feedMouseButton(0, true);
    h.frames(1);
    Input::feedMouseButton(0, false);
    h.frames(1);
    EXPECT_TRUE(logged("Image path: " + (storage / "Pictures/p20.png").string()));
    EXPECT_EQ(background()->texture->width(), 32);
}

TEST_F(Photo, CaptionPopupPutsTypedTextOnTheFirstActiveLabel) {
    Harness& h = editor();
    struct Case {
        const char* name;
        bool hideCaption;
        bool secondLabel;
        std::string typed;
        std::string expectCaption;
    };
    const std::string original = caption().text;
    for (const Case& c :
         {Case{"typed text lands", false, false, "जय श्री राम 🎂🎉", "जय श्री राम 🎂🎉"},
          Case{"no EnterName: dropped", true, false, "lost words", "जय श्री राम 🎂🎉"},
          Case{"two EnterName: the first", false, true, "Happy birthday", "Happy birthday"}}) {
        Node* label = &caption().node();
        label->setActive(!c.hideCaption);
        Node* second = nullptr;
        if (c.secondLabel) {
            second = Engine::instance().activeScene()->addRoot("EnterName");
            second->addComponent<Text>()->text = "second";
        }
        ASSERT_TRUE(h.press("TextButton"));
        EXPECT_TRUE(Uimanager::instance().popup_edittxt->activeSelf());
        h.frames(1);
        ASSERT_TRUE(h.press("CaptionInput"));
        Uimanager::instance().Edittext_IF->setText("");
        ASSERT_TRUE(h.type(c.typed));
        ASSERT_TRUE(h.press("CaptionDone"));
        EXPECT_FALSE(Uimanager::instance().popup_edittxt->activeSelf()) << c.name;
        label->setActive(true);
        EXPECT_EQ(label->getComponent<Text>()->text, c.expectCaption) << c.name;
        if (second) {
            EXPECT_EQ(second->getComponent<Text>()->text, "second") << c.name;
            Engine::instance().destroy(second);
        }
        h.frames(1);
    }
    EXPECT_NE(original, caption().text);
}

// The back key closes the caption popup as a dialog: the caption stays as it was, and the popup
// opens again.
TEST_F(Photo, TheBackKeyClosesTheCaptionPopupWithoutChange) {
    Harness& h = editor();
    const std::string before = caption().text;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(h.press("TextButton"));
        h.frames(1);
        ASSERT_TRUE(h.press("CaptionInput"));
        ASSERT_TRUE(h.type("not wanted"));
        h.keyBack();
        EXPECT_FALSE(Uimanager::instance().popup_edittxt->activeSelf()) << "round " << round;
        EXPECT_EQ(caption().text, before);
        EXPECT_TRUE(Uimanager::instance().videoEditor->node().activeInHierarchy()) << "the editor stays";
    }
}

TEST_F(Photo, LongCaptionWrapsInsideTheFrame) {
    Harness& h = editor();
    Text& label = caption();
    label.text = "Happy birthday to the best sister in the whole wide world 🎂🎉 जय श्री राम";
    h.frames(1);
    const Rect r = label.node().rect()->rect();
    const Vec2 size = TextLayout::measure(label.text, label.style(), r.width);
    EXPECT_LE(size.x, r.width) << "wrapped at the label's width";
    EXPECT_GE(size.y, 2.5f * label.fontSize) << "on more than one line";
    EXPECT_LE(size.y, r.height) << "and every line inside the label";
    EXPECT_EQ(TextLayout::unknownGlyphs(label.text, label.style()), 0) << "every glyph has a font";
}

// Users type captions in their own script: each needs an installed font, or it shows as boxes.
TEST_F(Photo, CaptionsInEveryCommonScriptHaveAFont) {
    Harness& h = editor();
    Text& label = caption();
    for (const char* text :
         {"Happy birthday", "जय श्री राम", "ਸਤਿ ਸ੍ਰੀ ਅਕਾਲ", "இனிய பிறந்தநாள்", "শুভ জন্মদিন", "عيد ميلاد سعيد",
          "生日快乐", "お誕生日おめでとう", "생일 축하해", "С днём рождения", "🎂🎉❤️"}) {
        label.text = text;
        h.frames(1);
        EXPECT_EQ(TextLayout::unknownGlyphs(label.text, label.style()), 0) << text << ": no font has it";
    }
}

// The caption's lines stand on the bottom of its area and grow upwards, clear of the editor's filter
// strip below, however many lines it wraps to.
TEST_F(Photo, ACaptionOfSeveralLinesStaysAboveTheFilterStrip) {
    Harness& h = editor();
    // The music player effect (the start-up one is drawn at random) keeps still away from the caption.
    ASSERT_TRUE(h.call("Effectmanager.Music"));
    Text& label = caption();
    const Rect strip = onScreen(*Engine::instance().find("FilterStrip"));
    for (const char* text : {"Hi", "Happy birthday to my dearest friend 🎂🎉 from all of us",
                             "जय श्री राम 🎉 जन्मदिन की हार्दिक शुभकामनाएँ मेरे प्यारे दोस्त"}) {
        label.text = text;
        h.frames(1);
        const Rect area = onScreen(label.node());
        const float k = area.width / label.node().rect()->rect().width;  // screen pixels per unit
        const Vec2 drawn =
            TextLayout::measure(label.text, label.style(), label.node().rect()->rect().width) * k;
        EXPECT_GT(area.y, strip.y + strip.height) << text << ": the caption's area is above the strip";
        EXPECT_LE(drawn.y, area.height) << text << ": every line inside the area";
    }
    // And on screen: the birthday caption in white adds no light to the strip's band.
    label.text = "Happy birthday to my dearest friend 🎂🎉 from all of us";
    h.frames(1);
    ASSERT_TRUE(h.screenshot((storage / "with.png").string()));
    label.text = "";
    h.frames(1);
    ASSERT_TRUE(h.screenshot((storage / "without.png").string()));
    auto with = Texture::fromFile((storage / "with.png").string());
    auto without = Texture::fromFile((storage / "without.png").string());
    ASSERT_TRUE(with && without);
    int inStrip = 0, above = 0;
    for (int y = 0; y < with->height(); ++y)
        for (int x = 0; x < with->width(); x += 2) {
            const Color32 a = with->getPixel(x, y), b = without->getPixel(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60) continue;
            (y <= strip.y + strip.height ? inStrip : above)++;
        }
    EXPECT_EQ(inStrip, 0) << "caption pixels on or below the strip";
    EXPECT_GT(above, 2000) << "the caption is drawn";
}

// A caption too long for its area keeps its beginning, what the user typed first: the first line is
// drawn at the area's top and the text ends with "…" where the area ends.
TEST_F(Photo, ACaptionTooLongForItsAreaKeepsItsFirstWords) {
    Harness& h = editor();
    ASSERT_TRUE(h.call("Effectmanager.Music"));
    Text& label = caption();
    std::string tail;
    for (int i = 0; i < 12; ++i) tail += "\nthe rest of a long caption";
    const Rect r = label.node().rect()->rect();
    std::vector<TextCaretStop> stops;
    TextLayout::caretStops("Alpha" + tail, label.style(), r.width, r.height, stops);
    ASSERT_FALSE(stops.empty());
    EXPECT_GE(stops.front().top, 0) << "the first line inside the area";
    EXPECT_LE(stops.front().bottom, r.height / 2) << "in its top half";

    // Two captions that differ only in their first line look different in the area's top part; the
    // same caption drawn again there is the measure of what the running effect changes meanwhile.
    const Rect area = onScreen(label.node());
    std::vector<std::shared_ptr<Texture>> shots;
    for (const char* first : {"Alpha", "Zulu", "Alpha"}) {
        label.text = first + tail;
        h.frames(1);
        const fs::path shot = storage / (std::to_string(shots.size()) + ".png");
        ASSERT_TRUE(h.screenshot(shot.string()));
        shots.push_back(Texture::fromFile(shot.string()));
        ASSERT_TRUE(shots.back());
    }
    auto differ = [&](const Texture& a, const Texture& b) {
        int n = 0;
        for (int y = int(area.y + area.height * 0.6f); y < int(area.y + area.height); ++y)
            for (int x = int(area.x); x < int(area.x + area.width); ++x) {
                const Color32 p = a.getPixel(x, y), q = b.getPixel(x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60;
            }
        return n;
    };
    const int firstWords = differ(*shots[0], *shots[1]), effect = differ(*shots[0], *shots[2]);
    EXPECT_GT(firstWords, 200 + 2 * effect) << "the first words are drawn in the caption's top part";
}

TEST_F(Photo, TextFinderTable) {
    Harness& h = editor();
    Scene& scene = *Engine::instance().activeScene();
    Node* root = scene.addRoot("Finder");
    auto* finder = root->addComponent<TextFinder>();
    Node* notice = root->addChild("Notice");
    Node* panel = root->addChild("Entry");
    notice->setActive(false);
    panel->setActive(false);
    auto* typed = panel->addComponent<Text>();
    finder->TextNoteFound = notice;
    finder->inputFild = panel;
    finder->CompareText = typed;
    const std::string before = caption().text;

    // FindText, then Back: the label keeps its text; a later Done still writes into it, hidden or not.
    Log::clear();
    finder->FindText("ignored");
    EXPECT_EQ(h.log(), (std::vector<std::string>{"Text Enter", "Text String Enter"}));
    EXPECT_TRUE(panel->activeSelf());
    typed->text = "first words";
    finder->Back();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(caption().text, before);
    Text* found = &caption();
    found->node().setActive(false);
    finder->Done();
    EXPECT_EQ(found->text, "first words");

    // No active label: the notice instead of the entry panel; NotTExtOk closes it.
    Log::clear();
    finder->FindText("");
    EXPECT_EQ(h.log(), (std::vector<std::string>{"Text Enter", "Text NotFound Enter"}));
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_FALSE(panel->activeSelf());
    finder->NotTExtOk();
    EXPECT_FALSE(notice->activeSelf());
}

TEST_F(Photo, GreyConversionValuesAndItsFile) {
    Harness& h = editor();
    ApplicationSettings settings = Application::settings();
    settings.dataPath = (storage / "data").string();
    Application::configure(settings);
    auto tex = Texture::create(6, 1);
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
        veil{255, 255, 255, 128}, clear{255, 255, 255, 0};
    tex->setPixels32(std::vector<Color32>{red, green, blue, white, veil, clear});
    Node* n = Engine::instance().activeScene()->addRoot("Grey");
    auto* raw = n->addComponent<RawImage>();
    raw->texture = tex;
    n->addComponent<Image2Grayscale>()->MainImg = raw;
    h.frames(1);
    struct Case {
        int x;
        float grey;
        const char* what;
    };
    for (Case c : {Case{0, 0.2126f, "red"}, Case{1, 0.7152f, "green"}, Case{2, 0.0722f, "blue"},
                   Case{3, 1.0f, "white"}, Case{4, 1.0f, "half-transparent white"},
                   // Premultiplied storage keeps no colour under alpha 0: such a pixel turns opaque black.
                   Case{5, 0.0f, "transparent"}}) {
        const Color32 p = tex->getPixel(c.x, 0);
        EXPECT_NEAR(p.r / 255.0f, c.grey, 0.5f / 255) << c.what;
        EXPECT_EQ(p.r, p.g) << c.what;
        EXPECT_EQ(p.g, p.b) << c.what;
        EXPECT_EQ(p.a, 255) << c.what << " becomes opaque";
    }
    auto saved = Texture::fromFile((storage / "dataImageSaveTest.png").string());
    ASSERT_TRUE(saved) << "written at the data path with no separator";
    EXPECT_EQ(saved->getPixels32(), tex->getPixels32());
}

}  // namespace
}  // namespace qelt::test
