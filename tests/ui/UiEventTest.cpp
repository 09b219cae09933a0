// Pointer routing: who is hit, who clicks, sliders, scroll views, text entry, and the host's press.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace qelt::test {
namespace {

// The Image gives the button an area to hit, and the one onClick entry calls "Hit" on the counter,
// so the counter's hits are the button's clicks.
Button* makeButton(Node* parent, const std::string& name, Vec2 size, Vec2 pos, CallCounter* counter) {
    Node* n = uiChild(parent, name, size, pos);
    n->addComponent<Image>();
    auto* b = n->addComponent<Button>();
    b->onClick.push_back({});
    b->onClick.back().target = counter;
    b->onClick.back().op = "Hit";
    return b;
}

// The counter sits on a scene root of its own, outside the canvas, so a case that switches a
// button's node off leaves the counter alone.
CallCounter* counterNode(const std::string& name) {
    return Engine::instance().activeScene()->addRoot(name)->addComponent<CallCounter>();
}

// One change to the top button and the clicks expected from a single tap; 0 and 0 means that the
// top swallowed it. `change` is a plain function pointer, so its lambdas cannot capture anything.
struct OverlapCase {
    const char* name;
    void (*change)(Node& top);
    int belowHits, aboveHits;
};

TEST(UiEvents, TheTopmostRunningTargetTakesTheClick) {
    const OverlapCase cases[] = {
        {"later sibling is on top", [](Node&) {}, 0, 1},
        {"inactive top lets the one below take it", [](Node& n) { n.setActive(false); }, 1, 0},
        {"disabled image is not hit", [](Node& n) { n.getComponent<Image>()->setEnabled(false); }, 1, 0},
        {"raycastTarget false is not hit", [](Node& n) { n.getComponent<Image>()->raycastTarget = false; }, 1,
         0},
        {"non-interactable top still blocks", [](Node& n) { n.getComponent<Button>()->interactable = false; },
         0, 0},
        {"disabled button still blocks", [](Node& n) { n.getComponent<Button>()->setEnabled(false); }, 0, 0},
    };
    // A fresh engine for each case, so neither the change made to the top button nor the hit
    // counts carry over.
    for (const auto& c : cases) {
        freshEngine(400, 400);
        Canvas* canvas = makeCanvas("C");
        CallCounter* below = counterNode("Below");
        CallCounter* above = counterNode("Above");
        makeButton(&canvas->node(), "Bottom", {200, 200}, {}, below);
        Button* top = makeButton(&canvas->node(), "Top", {100, 100}, {20, 0}, above);
        c.change(top->node());
        frame();
        // The point lies in both buttons: Bottom spans x 100 to 300, and Top, shifted by 20, spans
        // 170 to 270. Only the case's change decides who gets the click.
        tap({220, 200});
        EXPECT_EQ(below->hits, c.belowHits) << c.name;
        EXPECT_EQ(above->hits, c.aboveHits) << c.name;
    }
}

// The buttons share the screen centre, so a tap there is settled by canvas order alone: first
// between two overlays, then between overlays and a camera canvas.
TEST(UiEvents, TopButtonClicksOnceAndOverlayBeatsCameraCanvasAndSortingOrder) {
    freshEngine(400, 400);
    CallCounter* a = counterNode("A");
    CallCounter* b = counterNode("B");
    CallCounter* c = counterNode("Cc");
    Canvas* high = makeCanvas("High");
    high->sortingOrder = 5;
    Canvas* low = makeCanvas("Low");  // later in the hierarchy but lower order
    makeButton(&high->node(), "H", {100, 100}, {}, a);
    makeButton(&low->node(), "L", {100, 100}, {}, b);
    tap({200, 200});
    EXPECT_EQ(a->hits, 1);
    EXPECT_EQ(b->hits, 0);
    // Released away from the button: no click.
    pointerDown({200, 200});
    // H covers 150 to 250 on both axes, so this release is outside it and the count stays at the 1
    // of the earlier tap.
    pointerUp({390, 390});
    EXPECT_EQ(a->hits, 1);
    // A camera-space canvas lies under every overlay.
    Node* camNode = Engine::instance().activeScene()->addRoot("Cam");
    auto* cam = camNode->addComponent<Camera>();
    Canvas* camCanvas = makeCanvas("CamCanvas", RenderMode::ScreenSpaceCamera);
    camCanvas->worldCamera = cam;
    // Far above High's 5, yet the tap at the centre still goes to H: sorting order does not lift a
    // camera canvas over an overlay.
    camCanvas->sortingOrder = 100;
    makeButton(&camCanvas->node(), "K", {400, 400}, {}, c);
    frame();
    tap({200, 200});
    EXPECT_EQ(a->hits, 2);
    // This corner is outside both overlay buttons but inside the 400-unit K. The hit shows that K
    // can be clicked, so it lost the centre only to the overlay above it.
    tap({20, 20});
    EXPECT_EQ(c->hits, 1);
}

TEST(UiEvents, SliderDragSetsTheValueAndNotifiesOncePerChange) {
    freshEngine(400, 400);
    Canvas* canvas = makeCanvas("C");
    CallCounter* counter = counterNode("Listener");
    Node* s = uiChild(&canvas->node(), "Slider", {200, 40});
    s->addComponent<Image>();
    // Both horizontal anchors start at 0, so the fill has no width. The slider shows its value by
    // moving anchorMax.x, which ends at 1 for a value of 10 out of 10.
    Node* fill = uiChild(s, "Fill", {0, 0}, {}, {0, 0}, {0, 1});
    fill->addComponent<Image>();
    auto* slider = s->addComponent<Slider>();
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    slider->fillRect = fill;
    slider->onValueChanged.push_back({});
    slider->onValueChanged.back().target = counter;
    // "Value" records each notified value as text, so the list compared below checks the order of
    // notifications as well as their number.
    slider->onValueChanged.back().op = "Value";
    frame();
    // Slider spans x 100..300 on screen.
    pointerDown({100, 200});  // value stays 0: no notification
    EXPECT_EQ(slider->value, 0);
    // The value is (x - 100) / 200 * 10, so x 150 gives 2.5 and x 152 gives 2.6. The 5 pixels of
    // vertical movement do not matter.
    pointerMove({150, 205});  // 2.5 -> 3 (rounded half away)
    pointerMove({152, 200});  // 2.6 -> 3 again: no notification
    pointerMove({200, 200});  // 5
    // The pointer has left the slider, but the drag that began on it goes on. The formula gives
    // 15, which is held to the maximum of 10.
    pointerMove({400, 200});  // past the end: 10
    pointerUp({400, 200});
    EXPECT_EQ(slider->value, 10);
    EXPECT_EQ(counter->values, (std::vector<std::string>{"3", "5", "10"}));
    EXPECT_NEAR(fill->rect()->anchorMax.x, 1, 1e-6f);
    // Setting the value it already has must not notify, so the list keeps its 3 entries.
    slider->setValue(10);
    EXPECT_EQ(counter->values.size(), 3u);
    slider->wholeNumbers = false;
    // Changing the range by assignment notifies nobody, and of the two equal setValue calls below
    // only the first does, so the list grows from 3 to just 4.
    slider->maxValue = 1;
    slider->setValue(0.54f);
    slider->setValue(0.54f);
    EXPECT_EQ(counter->values.size(), 4u);
    EXPECT_EQ(counter->values.back(), "0.54");
    EXPECT_NEAR(fill->rect()->anchorMax.x, 0.54f, 1e-6f);
}

// Pointers into the current scene, not owned here. rows[i] is the counter behind the button of row
// i, so a test can tell which row was clicked.
struct ScrollFixture {
    ScrollRect* scroll;
    Node* content;
    std::vector<CallCounter*> rows;
};

// A 200 x 200 viewport at the centre (screen 100..300) over ten 50-unit rows.
ScrollFixture makeScrollView() {
    ScrollFixture f;
    Canvas* canvas = makeCanvas("C");
    Node* view = uiChild(&canvas->node(), "View", {200, 200});
    view->addComponent<Image>()->color = {0, 0, 0, 1};
    // Stretched across the top edge of the view with its pivot at the top, so the content grows
    // downwards and anchoredPosition.y reads as the distance scrolled, 0 being the top.
    f.content = uiChild(view, "Content", {0, 0}, {}, {0, 1}, {1, 1}, {0.5f, 1});
    f.content->addComponent<VerticalLayoutGroup>();
    // The content starts with no height; the fitter takes it from the layout group's ten rows of
    // 50, which makes 500.
    f.content->addComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    for (int i = 0; i < 10; ++i) {
        CallCounter* c = counterNode("Row" + std::to_string(i) + "Counter");
        f.rows.push_back(c);
        makeButton(f.content, "Row" + std::to_string(i), {200, 50}, {}, c);
    }
    f.scroll = view->addComponent<ScrollRect>();
    f.scroll->content = f.content;
    // The frame lets the layout run, so callers can measure the content and tap rows at once.
    frame();
    return f;
}

// Rows fill the screen downwards from y 300, so unscrolled row 0 spans 250 to 300. Scrolling by
// 100 moves the list up two rows, which puts row 2 at the same spot. The steps build on each
// other: each starts from the scroll position the last one left.
TEST(UiEvents, ScrollViewClipsHitsDragsAndWheelsWithinItsLimits) {
    freshEngine(400, 400);
    ScrollFixture f = makeScrollView();
    EXPECT_NEAR(f.content->rect()->size().y, 500, 0.01f);
    // Row 4 lies below the viewport (screen y 50..100): pressing there hits nothing of the list.
    tap({200, 75});
    for (auto* r : f.rows) EXPECT_EQ(r->hits, 0);
    tap({200, 275});  // row 0
    EXPECT_EQ(f.rows[0]->hits, 1);
    // Drag up by 100 pixels: the content follows and the row under the finger does not click.
    pointerDown({200, 275});
    pointerMove({200, 300});
    // The distance counts from the press at 275, not from the first move, so the content ends
    // exactly 100 further on.
    pointerMove({200, 375});
    pointerUp({200, 375});
    EXPECT_EQ(f.rows[0]->hits, 1);
    EXPECT_NEAR(f.content->rect()->anchoredPosition.y, 100, 0.01f);
    tap({200, 275});  // now row 2
    EXPECT_EQ(f.rows[2]->hits, 1);
    // Past the end it stops with the last row at the bottom (500 - 200 = 300).
    pointerDown({200, 110});
    pointerMove({200, 390});
    // The drag covers 289 pixels, which from 100 would reach 389; the limit holds it at 300.
    pointerMove({200, 399});
    pointerUp({200, 399});
    EXPECT_NEAR(f.content->rect()->anchoredPosition.y, 300, 0.01f);
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 0, 1e-4f);
    // The wheel away from the user scrolls back towards the top, and not beyond it.
    Input::feedMouseMove({200, 200});
    Input::feedScroll(2);
    frame();
    // Two wheel units took the content from 300 to 220, so one unit is worth 40.
    EXPECT_NEAR(f.content->rect()->anchoredPosition.y, 220, 0.01f);
    // At 40 a unit this asks for 4000, far more than the 220 left, so the content must stop at 0.
    Input::feedScroll(100);
    frame();
    EXPECT_NEAR(f.content->rect()->anchoredPosition.y, 0, 0.01f);
}

TEST(UiEvents, InputFieldTakesFocusTypingCompositionAndLimits) {
    freshEngine(400, 400);
    Canvas* canvas = makeCanvas("C");
    CallCounter* ended = counterNode("Ended");
    Node* n = uiChild(&canvas->node(), "Field", {200, 40});
    n->addComponent<Image>();
    Node* label = uiChild(n, "Label", {200, 40});
    auto* text = label->addComponent<Text>();
    // The label covers the whole field and would be the topmost hit. With its raycastTarget off,
    // the press lands on the field's own image.
    text->raycastTarget = false;
    auto* field = n->addComponent<InputField>();
    field->textComponent = text;
    field->characterLimit = 8;
    field->onEndEdit.push_back({});
    field->onEndEdit.back().target = ended;
    field->onEndEdit.back().op = "Value";
    frame();
    // Nothing has focus yet, so the text is refused and dropped; the length of 2 checked below
    // shows that none of it was kept.
    EXPECT_FALSE(EventSystem::typeText("lost"));
    tap({200, 200});
    EXPECT_EQ(EventSystem::focused(), field);
    EXPECT_TRUE(EventSystem::typeText("जय"));
    // The length counts characters, not bytes: these two take six bytes in UTF-8.
    EXPECT_EQ(field->length(), 2);
    // Text still being composed appears in the label only; the field's own text stays as it was
    // until something is typed.
    EventSystem::setComposition("श्री");
    EXPECT_EQ(text->text, "जयश्री");
    EXPECT_EQ(field->text, "जय");
    EventSystem::typeText(" Ram!!!!");  // limit of 8 characters: " Ram!!" fits
    // The typed text replaces the pending composition instead of following it. The 2 characters
    // kept and the first 6 of the 8 typed reach the limit.
    EXPECT_EQ(field->text, "जय Ram!!");
    EXPECT_EQ(text->text, field->text);
    field->moveCaret(0);
    // With true, the caret moves but the selection's start stays at 0, so the first two characters
    // are selected and the X takes their place.
    field->moveCaret(2, true);
    EventSystem::typeText("X");  // replaces the selection
    EXPECT_EQ(field->text, "X Ram!!");
    // The caret stands just after the X, so Backspace removes that one character. The key is
    // released afterwards so that it does not stay down for the later frames.
    Input::feedKey(Key::Backspace, true);
    frame();
    Input::feedKey(Key::Backspace, false);
    EXPECT_EQ(field->text, " Ram!!");
    tap({5, 5});  // pressing elsewhere ends the edit
    EXPECT_EQ(EventSystem::focused(), nullptr);
    // A single entry: typing, replacing and deleting did not fire onEndEdit, only the loss of
    // focus did.
    EXPECT_EQ(ended->values, (std::vector<std::string>{" Ram!!"}));
}

TEST(UiEvents, PressButtonDoesWhatATapDoes) {
    freshEngine(400, 400);
    Canvas* canvas = makeCanvas("C");
    CallCounter* counter = counterNode("Counter");
    Button* b = makeButton(&canvas->node(), "PlayButton", {10, 10}, {}, counter);
    EXPECT_TRUE(pressButton("PlayButton"));
    EXPECT_EQ(counter->hits, 1);
    b->interactable = false;
    // A button that is not interactable refuses the press and reports it by returning false; the
    // final count proves that no click slipped through.
    EXPECT_FALSE(pressButton(b->node()));
    b->interactable = true;
    b->node().setActive(false);
    // Emptied here so that the message found below can only come from the press by name that
    // follows.
    Log::clear();
    EXPECT_FALSE(pressButton("PlayButton"));
    EXPECT_TRUE(Log::contains("cannot press \"PlayButton\""));
    EXPECT_EQ(counter->hits, 1);
}

}  // namespace
}  // namespace qelt::test

namespace qelt::test {
namespace {

// The widget fields as a scene file names them, loaded and pressed like the headless host does.
TEST(UiSceneFile, WidgetsLoadFromJsonAndPressByName) {
    freshEngine(400, 400);
    std::string dir = std::string(QELT_TEST_TMP) + "/ui-scene";
    std::filesystem::create_directories(dir);
    // The image must be on disk before the scene loads, since the scene's sprite field names this
    // file.
    auto png = solidTexture(4, 4, {255, 0, 0, 255})->encodeToPng();
    std::ofstream(dir + "/red.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
    // The raw string is split once to put the absolute folder into the sprite path. Inside the
    // file, "#counter:CallCounter" refers to an object by id and component type, while the lookups
    // below go by name.
    std::ofstream(dir + "/scene.json") << R"({ "scene": "UiFile", "objects": [
      { "id": "counter", "name": "Counter", "components": [ { "type": "CallCounter" } ] },
      { "id": "cam", "name": "Cam", "tag": "MainCamera", "components": [ { "type": "Camera", "fieldOfView": 42.1 } ] },
      { "id": "canvas", "name": "Canvas", "rect": {}, "components": [
          { "type": "Canvas", "renderMode": "ScreenSpaceCamera", "worldCamera": "#cam:Camera", "planeDistance": 5,
            "sortingOrder": 2 },
          { "type": "CanvasScaler", "referenceResolution": [720, 1280], "matchWidthOrHeight": 1 } ],
        "children": [
          { "name": "PlayButton", "rect": { "size": [100, 100] }, "components": [
              { "type": "Image", "sprite": ")" +
                                              dir +
                                              R"(/red.png", "imageType": "Filled", "fillMethod": "Radial360",
                "fillAmount": 0.25, "fillOrigin": 2, "preserveAspect": true, "raycastTarget": true, "color": "#ff8800" },
              { "type": "Button", "onClick": [ { "target": "#counter:CallCounter", "op": "Hit" } ] } ] },
          { "name": "Beat", "rect": { "size": [200, 20] }, "components": [
              { "type": "Slider", "minValue": 0, "maxValue": 1, "wholeNumbers": false, "value": 0.2,
                "onValueChanged": [ { "target": "#counter:CallCounter", "op": "Value" } ] } ] },
          { "name": "Caption", "rect": { "anchors": "stretch" }, "components": [
              { "type": "Text", "text": "जय श्री राम", "fontSize": 40, "alignment": "MiddleCenter" } ] } ] } ] })";
    // The folder has to be set before the load. The scene is then asked for by its "scene" value,
    // UiFile, and not by the file name scene.json.
    Engine::instance().setSceneFolder(dir);
    Engine::instance().loadSceneNow("UiFile");
    frame();
    Node* play = Engine::instance().find("PlayButton");
    ASSERT_TRUE(play);
    auto* img = play->getComponent<Image>();
    // The sprite is set only if the reference to the PNG was resolved, so this covers the image
    // file as well as the field.
    ASSERT_TRUE(img->sprite);
    EXPECT_EQ(img->imageType, ImageType::Filled);
    EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
    EXPECT_EQ(Camera::main()->fieldOfView, 42.1f);
    auto* canvas = Engine::instance().find("Canvas")->getComponent<Canvas>();
    EXPECT_EQ(canvas->effectiveMode(), RenderMode::ScreenSpaceCamera);
    auto* counter = Engine::instance().find("Counter")->getComponent<CallCounter>();
    EXPECT_TRUE(pressButton("PlayButton"));
    EXPECT_EQ(counter->hits, 1);
    // The slider starts at the file's 0.2. Only 0.54 is recorded, so loading a value does not
    // notify the listener.
    Engine::instance().find("Beat")->getComponent<Slider>()->setValue(0.54f);
    EXPECT_EQ(counter->values, (std::vector<std::string>{"0.54"}));
}

}  // namespace
}  // namespace qelt::test
