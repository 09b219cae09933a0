// What the UI looks like in pixels, through the SceneRenderer, with small tolerances.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace qelt::test {
namespace {

// Alpha is not compared. The default tolerance takes up small rounding differences; callers widen
// it near curved or blended edges and pass 0 where no blending at all is allowed.
void expectColor(Color32 got, Color32 want, const char* what, int tol = 6) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

// Black doubles as the background, so expecting kBlack means that nothing was drawn at that pixel.
constexpr Color32 kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255},
    kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// The reference that draw() returns points into this object: it must not outlive it, and the next
// draw() overwrites the pixels behind it.
struct Screenful {
    SceneRenderer renderer{2};
    RenderTarget target;
    explicit Screenful(int w, int h) : target(w, h) {}
    const RenderTarget& draw() {
        renderer.renderScreen(target);
        return target;
    }
};

// The position is the offset of the image's centre from its parent's centre. A null sprite gives a
// rect of plain colour, which the camera tests rely on. The component is returned so that callers
// can set type, fill or aspect afterwards.
Image* image(Node* parent, Vec2 size, Vec2 pos, std::shared_ptr<Sprite> sprite, Color color) {
    Node* n = uiChild(parent, "Image", size, pos);
    auto* i = n->addComponent<Image>();
    i->sprite = std::move(sprite);
    i->color = color;
    return i;
}

TEST(UiPixels, SpriteIsTintedByItsColour) {
    freshEngine(100, 100);
    Canvas* c = makeCanvas("C");
    // Left half white, right half mid grey.
    auto tex = Texture::create(2, 1);
    // Two texels are stretched over x 10..90, and the samples at x 20 and 80 stay far from the
    // seam at 50, where filtering could mix them. The tint multiplies: 128 grey times green gives
    // (0, 128, 0).
    tex->setPixels32(std::vector<Color32>{{255, 255, 255, 255}, {128, 128, 128, 255}});
    image(&c->node(), {80, 40}, {}, Sprite::fromTexture(tex), {0, 1, 0, 1});
    Screenful s(100, 100);
    const RenderTarget& t = s.draw();
    expectColor(t.pixel(20, 50), kGreen, "white part tinted green");
    expectColor(t.pixel(80, 50), {0, 128, 0, 255}, "grey part tinted dark green", 10);
    expectColor(t.pixel(50, 5), kBlack, "outside the rect");
}

// Amounts outside 0..1 act as the nearest end: -3 draws nothing and 7 draws the whole picture. At
// 0.5 the fill covers x 10..50, so the sample at 30 is lit and the one at 70 is not.
TEST(UiPixels, FilledImageShowsItsFillAmount) {
    struct Case {
        float amount;
        bool left, right;
    } cases[] = {
        {0, false, false}, {0.5f, true, false}, {1, true, true}, {-3, false, false}, {7, true, true}};
    for (auto k : cases) {
        freshEngine(100, 100);
        Canvas* c = makeCanvas("C");
        Image* i =
            image(&c->node(), {80, 20}, {}, Sprite::fromTexture(solidTexture(8, 8, kWhite)), {1, 0, 0, 1});
        i->imageType = ImageType::Filled;
        i->fillMethod = FillMethod::Horizontal;
        i->fillAmount = k.amount;
        Screenful s(100, 100);
        const RenderTarget& t = s.draw();
        // The rect spans x 10..90; the left quarter at 30, the right quarter at 70.
        expectColor(t.pixel(30, 50), k.left ? kRed : kBlack, ("left at " + std::to_string(k.amount)).c_str());
        expectColor(t.pixel(70, 50), k.right ? kRed : kBlack,
                    ("right at " + std::to_string(k.amount)).c_str());
    }
}

TEST(UiPixels, SlicedImageKeepsItsBordersAndStretchesTheMiddle) {
    freshEngine(100, 100);
    Canvas* c = makeCanvas("C");
    auto tex = Texture::create(30, 30);
    // The blue centre is exactly the part inside the 10-pixel border, so a sample's colour tells
    // which slice it came from.
    std::vector<Color32> px(900, Color32{255, 0, 0, 255});
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) px[y * 30 + x] = {0, 0, 255, 255};
    tex->setPixels32(px);
    auto sprite = Sprite::create(tex, {0, 0, 30, 30}, {0.5f, 0.5f}, 100, {10, 10, 10, 10});
    Image* i = image(&c->node(), {80, 60}, {}, sprite, Color::white());
    i->imageType = ImageType::Sliced;
    Screenful s(100, 100);
    const RenderTarget& t = s.draw();
    // Rect x 10..90, y 20..80: borders are 10 pixels whatever the size.
    expectColor(t.pixel(14, 50), kRed, "left border");
    expectColor(t.pixel(86, 50), kRed, "right border");
    expectColor(t.pixel(50, 75), kRed, "top border");
    expectColor(t.pixel(50, 24), kRed, "bottom border");
    // This sample separates slicing from plain stretching. Scaled as a whole, the red border would
    // be 80 * 10 / 30 = 26.7 wide and reach x 36.7, so x 35 would be red.
    expectColor(t.pixel(35, 50), kBlue, "middle, stretched");
    expectColor(t.pixel(65, 40), kBlue, "middle, stretched");
}

TEST(UiPixels, PreserveAspectFitsThePictureInsideTheRect) {
    // Running both settings on the same scene shows that the flag alone makes the difference.
    // Width is the limiting side, so the sample at x 12 is white either way.
    for (bool preserve : {false, true}) {
        freshEngine(100, 100);
        Canvas* c = makeCanvas("C");
        Image* i = image(&c->node(), {80, 80}, {}, Sprite::fromTexture(solidTexture(200, 100, kWhite)),
                         Color::white());
        i->preserveAspect = preserve;
        Screenful s(100, 100);
        const RenderTarget& t = s.draw();
        expectColor(t.pixel(50, 50), kWhite, "centre");
        // A 2:1 picture in an 80 x 80 rect fills y 30..70 only.
        expectColor(t.pixel(50, 20), preserve ? kBlack : kWhite,
                    preserve ? "above: kept aspect" : "above: stretched");
        expectColor(t.pixel(12, 50), kWhite, "full width");
    }
}

// The centre is in pixels from the lower-left corner. It stays (0, 0) when there is no ink, so
// count has to be checked before the centre means anything.
struct Ink {
    int count = 0;
    float cx = 0, cy = 0;
};

Ink inkOf(const RenderTarget& t) {
    Ink ink;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            if (t.pixel(x, y).r > 128) {
                ++ink.count;
                ink.cx += float(x);
                ink.cy += float(y);
            }
    // Until here cx and cy hold sums; the guard avoids dividing by zero on an empty picture.
    if (ink.count) ink.cx /= float(ink.count), ink.cy /= float(ink.count);
    return ink;
}

TEST(UiPixels, TextIsShapedForDevanagariAndLatinAndAligned) {
    for (const char* caption : {"जय श्री राम", "Qelt caption"}) {
        freshEngine(400, 100);
        Canvas* c = makeCanvas("C");
        Node* n = uiChild(&c->node(), "Caption", {400, 100});
        auto* text = n->addComponent<Text>();
        text->text = caption;
        text->fontSize = 40;
        text->alignment = TextAnchor::MiddleCenter;
        // This is checked before any pixels, because substitute glyphs for a missing font would
        // also leave ink and could pass the counts below.
        EXPECT_EQ(TextLayout::unknownGlyphs(caption, text->style()), 0) << caption << ": a font is missing";
        Screenful s(400, 100);
        Ink ink = inkOf(s.draw());
        EXPECT_GT(ink.count, 600) << caption;
        // The centre of the ink is not the centre of the text box, since letters differ in weight
        // and in how far they rise or drop. That is why 12 pixels are allowed.
        EXPECT_NEAR(ink.cx, 200, 12) << caption << " centred across";
        EXPECT_NEAR(ink.cy, 50, 12) << caption << " centred down";
        // Left-aligned, the ink moves to the left half.
        text->alignment = TextAnchor::MiddleLeft;
        EXPECT_LT(inkOf(s.draw()).cx, 150) << caption;
    }
}

// A label that may overflow sideways (an effect button's name under its picture) shows whole past
// its rect's sides; only what leaves its height is cut.
TEST(UiPixels, TextThatOverflowsSidewaysIsNotCutAtItsRectsSides) {
    freshEngine(400, 100);
    Canvas* c = makeCanvas("C");
    Node* n = uiChild(&c->node(), "Label", {100, 40});
    auto* text = n->addComponent<Text>();
    text->text = "Colour Smoke Colour";
    text->fontSize = 30;
    text->alignment = TextAnchor::MiddleCenter;
    // The text has to stay on one line to run past the sides of its 100-wide rect; wrapped text
    // would leave little or nothing outside it.
    text->horizontalOverflow = HorizontalWrap::Overflow;
    Screenful s(400, 100);
    const RenderTarget& t = s.draw();
    int left = 0, right = 0, inside = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            if (t.pixel(x, y).r > 128) ++(x < 150 ? left : x >= 250 ? right : inside);
    EXPECT_GT(inside, 100);
    EXPECT_GT(left, 100) << "the start of the text is cut";
    EXPECT_GT(right, 100) << "the end of the text is cut";
}

TEST(UiPixels, CameraCaptureHasCameraAndWorldCanvasesButNeverTheOverlay) {
    freshEngine(90, 160);
    Node* camNode = Engine::instance().activeScene()->addRoot("Main Camera");
    // The tag is what makes this camera the one Camera::main() returns. The check below is fatal
    // because the rest of the test draws through this camera.
    camNode->tag = "MainCamera";
    auto* cam = camNode->addComponent<Camera>();
    ASSERT_EQ(Camera::main(), cam);

    Canvas* overlay = makeCanvas("Overlay");
    // The cover is stretched over the whole screen, so if the overlay leaked into a capture every
    // sample there would turn red.
    Node* cover = uiChild(&overlay->node(), "Cover", {0, 0}, {}, {0, 0}, {1, 1});
    cover->addComponent<Image>()->color = {1, 0, 0, 1};

    Canvas* camCanvas = makeCanvas("ChangeGraph", RenderMode::ScreenSpaceCamera);
    camCanvas->worldCamera = cam;
    camCanvas->planeDistance = 10;
    // One canvas unit is one pixel here, so the square is centred at x 45 - 20 = 25 and spans x
    // 10..40, y 65..95.
    image(&camCanvas->node(), {30, 30}, {-20, 0}, nullptr, {0, 1, 0, 1});

    Canvas* world = makeCanvas("World", RenderMode::WorldSpace);
    world->node().rect()->sizeDelta = {100, 100};
    world->node().transform().setLocalScale({0.05f, 0.05f, 0.05f});
    // The scale makes the canvas 100 * 0.05 = 5 world units wide. At distance 20 with a half-angle
    // of 30 degrees, 80 pixels cover 11.55 units, so x 3 falls at 45 + 3 * 6.93, about pixel 66.
    world->node().transform().setLocalPosition({3, 0, 20});
    image(&world->node(), {100, 100}, {}, nullptr, {0, 0, 1, 1});
    frame();

    SceneRenderer r(2);
    RenderTarget capture(90, 160);
    r.renderCameras({cam}, capture);
    expectColor(capture.pixel(25, 80), kGreen, "camera-space canvas is recorded where it was laid out");
    expectColor(capture.pixel(66, 80), kBlue, "world-space canvas is seen by the camera");
    expectColor(capture.pixel(45, 150), kBlack, "no overlay in a capture");
    RenderTarget screen(90, 160);
    r.renderScreen(screen);
    // The same pixel was black in the capture, so the two checks together show that the overlay
    // exists and is left out only there.
    expectColor(screen.pixel(45, 150), kRed, "the overlay is on the screen");

    // Switching to world space keeps the canvas where it is, even when the camera zooms afterwards.
    Mat4 before = camCanvas->node().transform().worldMatrix();
    camCanvas->setRenderMode(RenderMode::WorldSpace);
    cam->fieldOfView = 42.1f;
    frame();
    r.renderCameras({cam}, capture);
    Mat4 after = camCanvas->node().transform().worldMatrix();
    // Equal matrices show that the canvas stayed still in the world, so the change in the picture
    // comes from the zoom alone.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(after.m[i], before.m[i], 1e-5f) << i;
    // tan 30 / tan 21.05 = 1.5: the square now spans x -7.5..37.5 around 15.
    expectColor(capture.pixel(5, 80), kGreen, "zoomed in on the world-space canvas");
    // Back in camera space it fills the zoomed view again.
    camCanvas->setRenderMode(RenderMode::ScreenSpaceCamera);
    // A frame has to pass after the mode changes so that the canvas is fitted to the zoomed view
    // before the capture.
    frame();
    r.renderCameras({cam}, capture);
    // Pixel 5 is the telling one: it lies outside the square's fitted span of x 10..40 but inside
    // the zoomed one. Pixel 25 is green in both cases.
    expectColor(capture.pixel(5, 80), kBlack, "camera space follows the camera");
    expectColor(capture.pixel(25, 80), kGreen, "camera space follows the camera");
}

TEST(UiPixels, ScreenshotIsAPngOfTheScreen) {
    freshEngine(40, 30);
    Canvas* c = makeCanvas("C");
    // The image is 20 wide and centred 10 left of the middle, so it covers x 0..20, the left half
    // of the screen at full height.
    image(&c->node(), {20, 30}, {-10, 0}, nullptr, {0, 0, 1, 1});
    std::filesystem::create_directories(QELT_TEST_TMP);
    std::string path = std::string(QELT_TEST_TMP) + "/ui-shot.png";
    SceneRenderer r(1);
    // This is fatal because the checks below read the file back, which also takes the colours
    // through PNG encoding and decoding.
    ASSERT_TRUE(r.screenshot(path));
    auto back = Texture::fromFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 40);
    EXPECT_EQ(back->height(), 30);
    expectColor(back->getPixel(5, 15), kBlue, "left half");
    expectColor(back->getPixel(35, 15), kBlack, "right half");
    // A path that cannot be written has to come back as false, not as a crash or an exception.
    EXPECT_FALSE(SceneRenderer::savePng(r.renderScreenShot(), "/nonexistent-dir/x.png"));
}

// What each kind of graphic puts under a mask: it fills a 300 x 300 rect centred on the mask.
void addSlicedFill(Node* n) {
    // White is left as the image's colour because the mask test expects pure white inside. The
    // border of 10 makes the nine slices separate pieces, each of which has to be cut.
    auto* i = n->addComponent<Image>();
    i->sprite =
        Sprite::create(solidTexture(30, 30, kWhite), {0, 0, 30, 30}, {0.5f, 0.5f}, 100, {10, 10, 10, 10});
    i->imageType = ImageType::Sliced;
}

TEST(UiPixels, MaskCutsEveryGraphicExactlyAtItsEdge) {
    struct Case {
        const char* what;
        void (*make)(Node*);
    } cases[] = {
        {"plain colour", [](Node* n) { n->addComponent<Image>(); }},
        {"simple sprite",
         [](Node* n) { n->addComponent<Image>()->sprite = Sprite::fromTexture(solidTexture(4, 4, kWhite)); }},
        {"sliced sprite", addSlicedFill},
        {"filled sprite",
         [](Node* n) {
             auto* i = n->addComponent<Image>();
             i->sprite = Sprite::fromTexture(solidTexture(4, 4, kWhite));
             i->imageType = ImageType::Filled;
             i->fillMethod = FillMethod::Vertical;
             // The unfilled tenth is 30 units at one end of the 300-unit rect, which lies well
             // outside the mask, so the visible part is still fully covered.
             i->fillAmount = 0.9f;
         }},
        {"preserved aspect",
         [](Node* n) {
             auto* i = n->addComponent<Image>();
             i->sprite = Sprite::fromTexture(solidTexture(4, 4, kWhite));
             // A square picture in a square rect keeps its full size, so this path still covers
             // the mask.
             i->preserveAspect = true;
         }},
        {"raw image", [](Node* n) { n->addComponent<RawImage>()->texture = solidTexture(4, 4, kWhite); }},
        {"text",
         [](Node* n) {
             auto* t = n->addComponent<Text>();
             t->text = "\u2588";  // a full block inks the whole middle
             t->fontSize = 400;
             t->alignment = TextAnchor::MiddleCenter;
             // Both overflows are allowed so that the text's own rect does not limit the glyph and
             // the masks alone decide where it ends.
             t->verticalOverflow = VerticalWrap::Overflow;
             t->horizontalOverflow = HorizontalWrap::Overflow;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        freshEngine(200, 200);
        Canvas* c = makeCanvas("C");
        // Mask over screen x 60..140, y 70..130; one mask inside another cuts to their overlap.
        Node* outer = uiChild(&c->node(), "Outer", {80, 100}, {0, 10});
        outer->addComponent<RectMask2D>();
        Node* mask = uiChild(outer, "Mask", {120, 60}, {0, -10});
        mask->addComponent<RectMask2D>();
        k.make(uiChild(mask, "Graphic", {300, 300}));
        frame();
        Screenful s(200, 200);
        const RenderTarget& t = s.draw();
        // These are the centre and the four corner pixels of the overlap. Pixel 139 is the last
        // one inside an edge at 140, so each corner has a neighbour just outside that must be
        // black.
        for (Vec2 in : {Vec2{60, 70}, Vec2{139, 129}, Vec2{100, 100}, Vec2{60, 129}, Vec2{139, 70}})
            expectColor(t.pixel(int(in.x), int(in.y)), kWhite, "inside", 2);
        for (Vec2 out :
             {Vec2{59, 100}, Vec2{140, 100}, Vec2{100, 69}, Vec2{100, 130}, Vec2{5, 5}, Vec2{195, 195}})
            expectColor(t.pixel(int(out.x), int(out.y)), kBlack, "outside", 0);
        // One case is enough as a picture to look at; the others would overwrite the same file.
        if (std::string(k.what) == "sliced sprite")
            SceneRenderer::savePng(t, std::string(QELT_TEST_TMP) + "/ui-mask.png");
    }
}

TEST(UiPixels, ScrollViewportCutsItsRowsInACameraCapture) {
    freshEngine(90, 160);
    Node* camNode = Engine::instance().activeScene()->addRoot("Main Camera");
    auto* cam = camNode->addComponent<Camera>();
    Canvas* canvas = makeCanvas("Recorded", RenderMode::ScreenSpaceCamera);
    canvas->worldCamera = cam;
    canvas->planeDistance = 10;
    // Viewport over canvas y 40..120 (of 160); rows of 30 alternate red and green from its top.
    Node* view = uiChild(&canvas->node(), "View", {60, 80});
    // No RectMask2D is added here: the scroll rect itself has to cut its content to the viewport.
    auto* scroll = view->addComponent<ScrollRect>();
    Node* content = uiChild(view, "Content", {60, 300}, {0, 0}, {0.5f, 1}, {0.5f, 1}, {0.5f, 1});
    scroll->content = content;
    for (int i = 0; i < 10; ++i) {
        // Row i is anchored to the content's top and covers 30 * i to 30 * (i + 1) below it. Rows
        // are 80 wide in a 60-wide viewport, so they would reach x 5..85 if they were not cut to
        // 15..75.
        Node* row = uiChild(content, "Row", {80, 30}, {0, -15 - 30.0f * i}, {0.5f, 1}, {0.5f, 1});
        auto* img = row->addComponent<Image>();
        img->sprite = Sprite::fromTexture(solidTexture(4, 4, kWhite));
        img->imageType = ImageType::Sliced;
        img->color = i % 2 ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
    }
    frame();
    // A positive y moves the content up, so its top goes from 120 to 135. Row 0 then covers y
    // 105..135, row 1 75..105, row 2 45..75 and row 3 15..45, which the samples below follow.
    scroll->scrollBy({0, 15});  // half of row 0 has gone up out of view
    frame();
    SceneRenderer r(2);
    RenderTarget capture(90, 160);
    r.renderCameras({cam}, capture);
    SceneRenderer::savePng(capture, std::string(QELT_TEST_TMP) + "/ui-scroll.png");
    expectColor(capture.pixel(45, 119), kRed, "the half of row 0 still in view");
    expectColor(capture.pixel(45, 121), kBlack, "above the viewport");
    expectColor(capture.pixel(45, 100), kGreen, "row 1");
    expectColor(capture.pixel(45, 60), kRed, "row 2");
    expectColor(capture.pixel(45, 41), kGreen, "row 3 down to the viewport's foot");
    expectColor(capture.pixel(45, 38), kBlack, "below the viewport");
    // Row 2 spans this height and would reach x 12 and 78 without the cut at 15 and 75.
    expectColor(capture.pixel(12, 80), kBlack, "rows are wider than the viewport");
    expectColor(capture.pixel(78, 80), kBlack, "rows are wider than the viewport");
    expectColor(capture.pixel(16, 100), kGreen, "at the viewport's left edge");
}

// A 160 x 64 pill SVG stretched to 600 x 64: with its ends as the border they stay round, without one
// (as older scenes have it) the whole drawing stretches.
TEST(UiPixels, SpriteBorderFromTheSceneKeepsAPillsEndsRound) {
    freshEngine(700, 200);
    std::string dir = std::string(QELT_TEST_TMP) + "/ui-pill";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the scene that names it is loaded.
    std::ofstream(dir + "/pill.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="64" viewBox="0 0 160 64">)"
           R"(<rect width="160" height="64" rx="32" fill="#ffffff"/></svg>)";
    std::ofstream(dir + "/scene.json") << R"({ "scene": "Pill", "objects": [
      { "name": "Canvas", "rect": {}, "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Round", "rect": { "pos": [0, 50], "size": [600, 64] }, "components": [
            { "type": "Image", "sprite": ")" + dir +
                                              R"(/pill.svg", "imageType": "Sliced",
              "spriteBorder": [32, 0, 32, 0] } ] },
        { "name": "Stretched", "rect": { "pos": [0, -50], "size": [600, 64] }, "components": [
            { "type": "Image", "sprite": ")" + dir +
                                              R"(/pill.svg", "imageType": "Sliced" } ] } ] } ] })";
    // The folder has to be set first, as the scene is then loaded by the name written inside its
    // JSON.
    Engine::instance().setSceneFolder(dir);
    Engine::instance().loadSceneNow("Pill");
    frame();
    auto* round = Engine::instance().find("Round")->getComponent<Image>();
    // Left and right are 32, the radius of the pill's ends, and top and bottom are 0, so only the
    // straight middle stretches.
    EXPECT_EQ(round->spriteBorder, (SpriteBorder{32, 0, 32, 0}));
    Screenful s(700, 200);
    const RenderTarget& t = s.draw();
    SceneRenderer::savePng(t, std::string(QELT_TEST_TMP) + "/ui-pill.png");
    // Round: x 50..650, y 118..182, caps of radius 32 centred at x 82 and 618.
    for (int yMid : {150, 50}) {
        bool isRound = yMid == 150;
        std::string which = isRound ? "round: " : "stretched: ";
        expectColor(t.pixel(52, yMid), kWhite, (which + "left tip").c_str(), 12);
        expectColor(t.pixel(648, yMid), kWhite, (which + "right tip").c_str(), 12);
        expectColor(t.pixel(52, yMid + 30), kBlack, (which + "outside the top-left corner").c_str());
        expectColor(t.pixel(400, yMid + 30), kWhite, (which + "middle, full height").c_str());
        // Near the top of the cap: inside a circle of radius 32, outside an ellipse 120 wide.
        Color32 want = isRound ? kWhite : kBlack;
        // From the round cap's centre this is 12 across and 28 up, a distance of 30.5, inside the
        // radius of 32. Stretched 3.75 times, the cap is an ellipse centred at x 170 with
        // half-axes 120 and 32, and 0.69 + 0.77 is above 1, so the point is outside.
        expectColor(t.pixel(70, yMid + 28), want, (which + "top of the left cap").c_str(), 40);
        expectColor(t.pixel(630, yMid - 28), want, (which + "foot of the right cap").c_str(), 40);
    }
}

// A scene's pictures load on several threads before it is built; each file is still one picture,
// shared by every object that names it, with that file's pixels.
TEST(UiPixels, EachPictureOfASceneIsLoadedOnceForEveryObjectThatNamesIt) {
    freshEngine(100, 100);
    const std::string dir = std::string(QELT_TEST_TMP) + "/ui-scene-pictures";
    std::filesystem::create_directories(dir);
    // Each file is named by four objects, and 12 is small enough for the shades of 20 * k to stay
    // within a byte, at most 220.
    constexpr int kFiles = 12, kObjects = 48;
    std::string objects;
    for (int k = 0; k < kFiles; ++k) {
        const auto shade = uint8_t(20 * k);
        // Odd numbers are SVG files and even ones PNG, so both loaders run side by side in one
        // scene.
        const std::string name = dir + "/picture" + std::to_string(k) + (k % 2 ? ".svg" : ".png");
        if (k % 2) {
            // The shade is cast to int because a uint8_t would be streamed as a character, not as
            // a number.
            std::ofstream(name) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                                << "<rect width=\"8\" height=\"8\" fill=\"rgb(" << int(shade)
                                << ",0,0)\"/></svg>";
        } else {
            auto t = Texture::create(4, 4);
            t->setPixels32(std::vector<Color32>(16, Color32{shade, 0, 0, 255}));
            const auto png = t->encodeToPng();
            // Binary mode keeps the PNG bytes as they are on platforms that translate line ends in
            // text files.
            std::ofstream(name, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
    }
    // Objects go round the files in turn, so those sharing a picture are 12 apart in the scene:
    // object 13 names picture1.svg, as objects 1, 25 and 37 do.
    for (int i = 0; i < kObjects; ++i)
        objects += std::string(i ? "," : "") + R"({ "name": "Picture)" + std::to_string(i) +
                   R"(", "rect": {}, "components": [ { "type": "Image", "sprite": ")" + dir + "/picture" +
                   std::to_string(i % kFiles) + (i % kFiles % 2 ? ".svg" : ".png") + R"(" } ] })";
    std::ofstream(dir + "/scene.json")
        << R"({ "scene": "Pictures", "objects": [ { "name": "Canvas", "rect": {},
      "components": [ { "type": "Canvas" } ], "children": [ )" +
               objects + "] } ] }";
    Engine::instance().setSceneFolder(dir);
    Engine::instance().loadSceneNow("Pictures");
    // This holds the first sprite seen for each file, which the later objects are compared with.
    std::vector<std::shared_ptr<Sprite>> first(kFiles);
    for (int i = 0; i < kObjects; ++i) {
        SCOPED_TRACE(i);
        const int k = i % kFiles;
        const std::shared_ptr<Sprite>& s =
            Engine::instance().find("Picture" + std::to_string(i))->getComponent<Image>()->sprite;
        ASSERT_TRUE(s);
        if (!first[k]) first[k] = s;
        // Comparing shared pointers compares identity, so two separate sprites with equal pixels
        // would fail.
        EXPECT_EQ(s, first[k]) << "one picture per file";
        if (k % 2) {
            // For an SVG the path shows which file the sprite came from; the PNG branch reads a
            // pixel instead, and its distinct shade would expose swapped pictures.
            EXPECT_EQ(s->svgPath, dir + "/picture" + std::to_string(k) + ".svg");
        } else {
            ASSERT_TRUE(s->texture);
            EXPECT_EQ(s->texture->getPixel(1, 1).r, 20 * k) << "the file's own pixels";
        }
    }
}

// Particles, lines and spheres sort by their camera's depth first, as canvases do: on a camera of
// depth 1, a system nearer than the camera-space canvas shows over the canvas's pictures, in the
// camera's capture and, once the canvas is switched to world space for a recording, there too.
TEST(UiPixels, ParticlesNearerThanACameraCanvasDrawOverItsPictures) {
    freshEngine(90, 160);
    Node* camNode = Engine::instance().activeScene()->addRoot("Picture Camera");
    auto* cam = camNode->addComponent<Camera>();
    cam->depth = 1;
    Canvas* canvas = makeCanvas("ChangeGraph", RenderMode::ScreenSpaceCamera);
    canvas->worldCamera = cam;
    canvas->planeDistance = 10;
    // The photo is stretched over the whole canvas, so blue shows wherever the particle does not
    // cover it.
    uiChild(&canvas->node(), "Photo", {0, 0}, {}, {0, 0}, {1, 1})->addComponent<Image>()->color = {0, 0, 1,
                                                                                                   1};
    Node* spot = uiChild(&canvas->node(), "Spot", {10, 10}, {});
    // The camera looks along +z, so a negative local z brings the spot nearer to it than the
    // canvas plane.
    spot->transform().setLocalPosition({0, 0, -40});
    auto* ps = spot->addComponent<ParticleSystem>();
    // No speed, no emission over time and no shape leave the one particle from Emit(1) resting at
    // the spot, large enough to cover the sampled centre.
    ps->main.startSpeed = MinMaxCurve::constant(0);
    ps->main.startSize = MinMaxCurve::constant(60);
    ps->main.startColor = MinMaxGradient::color({1, 0, 0, 1});
    ps->emission.rateOverTime = MinMaxCurve::constant(0);
    ps->shape.enabled = false;
    frame();
    ps->Emit(1);
    frame();

    SceneRenderer r(2);
    RenderTarget capture(90, 160);
    // Camera space comes first so that the switch to world space starts from a canvas already
    // placed in front of the camera. The same particle is used for both modes.
    for (RenderMode mode : {RenderMode::ScreenSpaceCamera, RenderMode::WorldSpace}) {
        canvas->setRenderMode(mode);
        frame();
        r.renderCameras({cam}, capture);
        // The spot sits on the canvas's centre line, which is the middle of the 90 x 160 capture.
        // High red with low blue means that the particle covers the photo there.
        Color32 c = capture.pixel(45, 80);
        EXPECT_GT(c.r, 200) << "the particle is over the photo";
        EXPECT_LT(c.b, 60) << "the particle is over the photo";
    }
}

}  // namespace
}  // namespace qelt::test
