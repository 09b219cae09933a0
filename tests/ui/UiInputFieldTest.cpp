// How a focused input field looks: caret, blink, selection, IME composition and placeholder, in pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "UiTestSupport.h"
#include "platform/engine/Time.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace qelt::test {
namespace {

// A 400 x 80 screen with a field over all of it: white 40-pixel text from the left on black, a green caret,
// a blue selection and a red placeholder.
struct Field {
    InputField* field;
    Text* label;
    Text* hint;
    SceneRenderer renderer{2};
    RenderTarget target{400, 80};

    explicit Field(const char* text) {
        freshEngine(400, 80);
        Canvas* c = makeCanvas("C");
        Node* n = uiChild(&c->node(), "Field", {400, 80});
        n->addComponent<Image>()->color = {0, 0, 0, 1};
        label = uiChild(n, "Label", {400, 80})->addComponent<Text>();
        hint = uiChild(n, "Hint", {400, 80})->addComponent<Text>();
        for (Text* t : {label, hint}) {
            t->fontSize = 40;
            t->alignment = TextAnchor::MiddleLeft;
            t->raycastTarget = false;
        }
        hint->text = "Type a caption";
        hint->color = {1, 0, 0, 1};
        field = n->addComponent<InputField>();
        field->textComponent = label;
        field->placeholder = hint;
        field->caretColor = {0, 1, 0, 1};
        field->selectionColor = {0, 0, 1, 1};
        field->caretWidth = 2;
        field->text = text;
        frame();
        field->activate();
    }
    const RenderTarget& draw() {
        renderer.renderScreen(target);
        return target;
    }
    void save(const std::string& name) {
        std::filesystem::create_directories(QELT_TEST_TMP);
        SceneRenderer::savePng(draw(), std::string(QELT_TEST_TMP) + "/" + name);
    }
};

bool green(Color32 c) {
    return c.g > 200 && c.r < 80 && c.b < 80;
}
bool red(Color32 c) {
    return c.r > 200 && c.g < 80 && c.b < 80;
}
bool blue(Color32 c) {
    return c.b > 200 && c.r < 80 && c.g < 80;
}

// Mean x of the pixels `pick` accepts, -1 when none.
template <class F>
float meanX(const RenderTarget& t, F pick, int* count = nullptr) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            if (pick(t.pixel(x, y))) sum += x, ++n;
    if (count) *count = n;
    return n ? float(sum / n) + 0.5f : -1;
}

TEST(UiInputField, CaretStandsBetweenClustersInDevanagariAndLatin) {
    TextStyle style;
    style.pixelSize = 40;
    auto width = [&](const char* s) { return TextLayout::measure(s, style).x; };
    struct Case {
        const char* text;
        int caret;
        float x;  // where the caret's middle should be
    } cases[] = {
        {"Qelt", 0, 1},  // kept inside the rect at the start
        {"Qelt", 2, width("Qe")},
        {"Qelt", 4, width("Qelt")},
        {"जय राम", 2, width("जय")},
        {"जय राम", 6, width("जय राम")},
        // कि is one cluster whose vowel sign is drawn before the consonant: the place after the consonant
        // is inside it, so the caret stays at the cluster's start instead of landing in the middle.
        {"कि", 1, 1},
        {"कि", 2, width("कि")},
        {"क्षमा", 1, 1},
        {"क्षमा", 3, width("क्ष")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " at " + std::to_string(k.caret));
        Field f(k.text);
        f.field->moveCaret(k.caret);
        int n = 0;
        float x = meanX(f.draw(), green, &n);
        EXPECT_GT(n, 40) << "a caret line of about the text's height";
        EXPECT_NEAR(x, k.x, 1.5f);
    }
    Field f("कि");
    f.field->moveCaret(1);
    f.save("ui-caret-devanagari.png");
}

TEST(UiInputField, CaretBlinksOnceASecondAndStaysOnWhileTyping) {
    Field f("Qelt");
    auto lit = [&] {
        int n = 0;
        meanX(f.draw(), green, &n);
        return n > 0;
    };
    EXPECT_TRUE(lit());
    double start = Time::time();
    while (Time::time() - start < 0.6) frame();
    EXPECT_FALSE(lit()) << "dark in the second half of a blink";
    EventSystem::typeText("!");
    EXPECT_TRUE(lit()) << "shown at once after typing";
    frame();
    EXPECT_TRUE(lit());
    start = Time::time();
    while (Time::time() - start < 0.6) frame();
    EXPECT_FALSE(lit());
    while (Time::time() - start < 1.1) frame();
    EXPECT_TRUE(lit()) << "lit again a second after it was";
    // Time scale slows the blink with everything else.
    Time::setTimeScale(0.25f);
    f.field->moveCaret(0);
    for (int i = 0; i < 9; ++i) frame();  // 0.3 s of wall time, 0.075 s scaled
    EXPECT_TRUE(lit());
    Time::setTimeScale(1);
    f.field->deactivate();
    EXPECT_FALSE(lit()) << "no caret without focus";
}

TEST(UiInputField, SelectionIsHighlightedBehindTheSelectedCharacters) {
    Field f("Qelt caption");
    f.field->moveCaret(0);
    f.field->moveCaret(4, true);
    TextStyle style;
    style.pixelSize = 40;
    float end = TextLayout::measure("Qelt", style).x;
    const RenderTarget& t = f.draw();
    f.save("ui-selection.png");
    int minX = 1000, maxX = -1, ink = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            Color32 c = t.pixel(x, y);
            if (blue(c)) minX = std::min(minX, x), maxX = std::max(maxX, x);
            if (c.r > 200 && c.g > 200 && c.b > 200 && x < end) ++ink;
        }
    EXPECT_LE(minX, 1);
    EXPECT_NEAR(maxX + 1, end, 1.5f);
    EXPECT_GT(ink, 100) << "the text is drawn over the highlight";
    EXPECT_EQ(meanX(t, green), -1) << "no caret while selecting";
}

// The lowest row holding white ink and how many white pixels it has.
int lowestInkRow(const RenderTarget& t, int& width) {
    for (int y = 0; y < t.height(); ++y) {
        width = 0;
        for (int x = 0; x < t.width(); ++x) width += t.pixel(x, y).r > 160 && t.pixel(x, y).g > 160;
        if (width) return y;
    }
    return -1;
}

TEST(UiInputField, PlaceholderShowsWhenEmptyAndCompositionIsUnderlined) {
    Field f("");
    f.field->caretBlinkRate = 0;
    int n = 0;
    meanX(f.draw(), red, &n);
    EXPECT_GT(n, 200) << "placeholder of an empty field";
    EXPECT_NE(meanX(f.draw(), green), -1) << "caret in an empty field";

    EventSystem::setComposition("श्री");
    frame();
    meanX(f.draw(), red, &n);
    EXPECT_EQ(n, 0) << "no placeholder while composing";
    f.save("ui-composition.png");
    TextStyle style;
    style.pixelSize = 40;
    float composed = TextLayout::measure("श्री", style).x;
    int width = 0;
    lowestInkRow(f.draw(), width);
    EXPECT_GT(width, composed * 0.9f) << "underlined across the composition";
    EXPECT_LT(width, composed + 2);
    EXPECT_NEAR(meanX(f.draw(), green), composed, 1.5f) << "caret after the composition";

    EventSystem::typeText("श्री");  // committed: no underline
    frame();
    lowestInkRow(f.draw(), width);
    EXPECT_LT(width, composed * 0.5f);
    meanX(f.draw(), red, &n);
    EXPECT_EQ(n, 0);

    f.field->setText("");
    frame();
    meanX(f.draw(), red, &n);
    EXPECT_GT(n, 200) << "placeholder back once emptied";
}

}  // namespace
}  // namespace qelt::test
