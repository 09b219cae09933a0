// The bar family driven by real spectra of the mixer: silence, or a sine at a bin centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/ui/Image.h"
#include "support/AudioSceneTest.h"
#include "support/Hsv.h"
#include "visuals/BarVisualizer.h"
#include "visuals/CDVisualizerScriptL.h"
#include "visuals/Hartsize.h"
#include "visuals/SpectrumX.h"
#include "visuals/VisualizerScript.h"

namespace qelt::test {
namespace {

// Checks how the bar components turn a spectrum into sizes, scales, positions and colours,
// starting from known values and stepping exact numbers of frames. bars() builds a root with
// children and puts the component on the root last; the first frame then collects the elements,
// and each frame moves them by the bin of the same index. By default an element goes a quarter of
// the way to its target in a frame, within limits of 15 and 425, and most expected numbers follow
// from that. Tests that loop over several cases call SetUp again before building the next scene.
class Bars : public AudioSceneTest {
  protected:
    Bars() : AudioSceneTest("bars") {}

    // A UI node of `size`, active, under `parent` (a scene root when null).
    Node* ui(Node* parent, const std::string& name, Vec2 size, bool image = true) {
        Node* n = parent ? parent->addChild(name) : Engine::instance().activeScene()->addRoot(name);
        n->ensureRect().sizeDelta = size;
        if (image) n->addComponent<Image>();
        return n;
    }
    // A root with `children` bars, every one `size`; the member goes on the root.
    BarVisualizer* bars(const std::string& member, int children, Vec2 size, bool rootImage = true) {
        root = ui(nullptr, "Root", size, rootImage);
        for (int i = 0; i < children; ++i) ui(root, "Bar" + std::to_string(i), size);
        // The component is created from its class name, and static_cast checks nothing, so the
        // name must belong to a class derived from BarVisualizer. The children exist by now, but
        // the list of elements is built only in the first frame, so a test can still add nodes or
        // change fields.
        return static_cast<BarVisualizer*>(root->addComponent(member));
    }
    // Index -1 is the root and 0 upward are its direct children. When the root is driven too,
    // child i is element i + 1.
    Vec2 size(int child) const { return (child < 0 ? root : root->child(size_t(child)))->rect()->size(); }

    // Set by bars(), so size() may be called only after it.
    Node* root = nullptr;
};

const char* kHeightMembers[] = {"VisualizerScript", "LotusBeat", "DotVisualizer", "CDVisualizerScriptL"};

TEST_F(Bars, SilencePullsEveryHeightTowardTheMinimumAndNeverBelow) {
    for (const char* member : kHeightMembers) {
        SetUp();
        bars(member, 3, {10, 100});
        frames(1);
        for (int e = -1; e < 3; ++e) EXPECT_FLOAT_EQ(size(e).y, 78.75f) << member << " element " << e + 1;
        frames(1);
        for (int e = -1; e < 3; ++e) EXPECT_FLOAT_EQ(size(e).y, 62.8125f) << member;
        // The distance to 15 shrinks by a quarter each frame, so after about 40 frames it is
        // already under the tolerance of 0.001. The rest would show any slip below the minimum.
        frames(300);
        for (int e = -1; e < 3; ++e) {
            EXPECT_GE(size(e).y, 15.0f) << member;
            EXPECT_NEAR(size(e).y, 15.0f, 1e-3) << member;
            EXPECT_FLOAT_EQ(size(e).x, 10.0f) << member << ": the width is written back unchanged";
        }
    }
}

TEST_F(Bars, SensitivityActsAsIfLimitedToZeroAndOne) {
    struct Case {
        float sensitivity, start, after;
    };
    // The step uses the sensitivity cut to 0..1, and the result is then held within 15..425. With
    // 0.25, 1000 moves to 753.75 and is cut to 425, while 5 moves to 7.5 and is raised to 15. With
    // 0 nothing moves, yet 500 is still cut to 425.
    for (Case c : {Case{1, 100, 15}, Case{2, 100, 15}, Case{0, 100, 100}, Case{-1, 100, 100},
                   Case{0, 500, 425}, Case{-3, 5, 15}, Case{0.25f, 1000, 425}, Case{0.25f, 5, 15}}) {
        SetUp();
        bars("VisualizerScript", 0, {10, c.start})->updateSensitivity = c.sensitivity;
        frames(1);
        EXPECT_FLOAT_EQ(size(-1).y, c.after) << "sensitivity " << c.sensitivity << " from " << c.start;
    }
}

TEST_F(Bars, ALoudBinSettlesAtTheMaximum) {
    playBin(1, 0.5f);
    BarVisualizer* v = bars("VisualizerScript", 1, {10, 100});
    // A magnitude of 0.2 is enough to reach the maximum, so the tone of 0.5 lies well beyond it.
    EXPECT_FLOAT_EQ(v->target(0.2f), 425.0f);
    frames(30);
    // Bar 0 is element 1 and follows bin 1. Thirty quarter steps toward 425 itself would end about
    // 0.06 short (325 x 0.75^30), so an exact 425 means that the step aims higher and its result
    // is cut.
    EXPECT_FLOAT_EQ(size(0).y, 425.0f);
    v->updateSensitivity = 1;
    size_t before = Log::texts().size();
    frames(3);
    EXPECT_FLOAT_EQ(size(0).y, 425.0f);
    EXPECT_EQ(Log::texts().size(), before);
}

TEST_F(Bars, ElementsFromTheBinCountOnKeepTheirValues) {
    bars("VisualizerScript", 79, {10, 100});  // the root and 79 bars: 80 elements
    frames(1);
    // The default of 64 bins drives elements 0 to 63, that is the root and bars 0 to 62. Bar 63 is
    // the first to keep its 100.
    for (int e = 0; e < 80; ++e) EXPECT_FLOAT_EQ(size(e - 1).y, e < 64 ? 78.75f : 100.0f) << "element " << e;
}

TEST_F(Bars, EveryPowerOfTwoBinCountDrivesItsBars) {
    for (int bins : {8, 16, 32, 128, 1024}) {
        SetUp();
        const int loud = bins / 2 - 1;
        playBin(loud, 0.5f, bins);
        BarVisualizer* v = bars("VisualizerScript", bins, {10, 100});  // the root and `bins` bars
        // Set before the first frame, so no frame reads the spectrum with the default count.
        v->VisualizerSimples = bins;
        frames(30);
        for (int e = 0; e <= bins; ++e) {
            // With the root there is one element more than bins. The loud one ends at 425, the
            // other driven ones at 15, and the last, which has no bin, stays at 100. For 8 bins
            // these are element 3, the rest of 0 to 7, and element 8.
            float expected = e == loud ? 425.0f : e < bins ? 15.0f : 100.0f;
            ASSERT_NEAR(size(e - 1).y, expected, 1.0f) << bins << " bins, element " << e;
        }
        // front() runs only when the check fails, and then the list is not empty.
        EXPECT_TRUE(Log::texts().empty()) << Log::texts().front();
    }
}

TEST_F(Bars, ABinCountThatIsNotAPowerOfTwoIsRefusedWithOneLogLine) {
    playBin(1, 0.5f);
    BarVisualizer* v = bars("VisualizerScript", 1, {10, 100});
    v->VisualizerSimples = 48;
    frames(30);
    // The refused spectrum acts as silence: in 30 frames the bars fall from 100 to within 0.02 of
    // 15, although a tone is playing.
    EXPECT_NEAR(size(-1).y, 15.0f, 0.1f);
    EXPECT_NEAR(size(0).y, 15.0f, 0.1f) << "a refused read-out drives nothing up";
    // Thirty frames ask for the bad count, yet the refusal is logged once.
    ASSERT_EQ(Log::texts().size(), 1u);
    EXPECT_EQ(Log::texts()[0],
              "spectrum of 48 bins refused: the count must be a power of two from 1 to 8192");
}

TEST_F(Bars, OwnNodeComesFirstThenEachChildWithItsDescendants) {
    auto* v = static_cast<VisualizerScript*>(bars("VisualizerScript", 2, {10, 100}));
    // Added after the component but before the first frame, so it is still collected. It comes
    // before child 1 because the walk finishes one child's subtree before it goes on to the next
    // child.
    Node* grandchild = ui(root->child(0), "Inner", {10, 100});
    frames(1);
    ASSERT_EQ(v->Visualizerobjects.size(), 4u);
    EXPECT_EQ(v->Visualizerobjects[0].get(), root);
    EXPECT_EQ(v->Visualizerobjects[1].get(), root->child(0));
    EXPECT_EQ(v->Visualizerobjects[2].get(), grandchild);
    EXPECT_EQ(v->Visualizerobjects[3].get(), root->child(1));
    EXPECT_FLOAT_EQ(size(-1).y, 78.75f) << "bin 0 drives the component's own node";
}

TEST_F(Bars, ImageMembersSkipAnOwnNodeWithoutAnImage) {
    auto* v = static_cast<CDVisualizerScriptL*>(bars("CDVisualizerScriptL", 2, {10, 100}, false));
    frames(1);
    ASSERT_EQ(v->Visualizerobjects.size(), 2u);
    // With the root left out, the numbering shifts: child 0 becomes element 0 and follows bin 0,
    // and the root keeps its 100.
    EXPECT_EQ(&v->Visualizerobjects[0]->node(), root->child(0));
    EXPECT_FLOAT_EQ(size(-1).y, 100.0f);
    EXPECT_FLOAT_EQ(size(0).y, 78.75f);
}

TEST_F(Bars, ANodeActivatedAfterTheStartIsNeverDriven) {
    auto* v = static_cast<VisualizerScript*>(bars("VisualizerScript", 2, {10, 100}));
    root->child(1)->setActive(false);
    frames(1);
    // The list was made while this child was inactive and is not rebuilt, so switching the child
    // on now changes nothing for it.
    root->child(1)->setActive(true);
    frames(5);
    EXPECT_EQ(v->Visualizerobjects.size(), 2u);
    EXPECT_FLOAT_EQ(size(1).y, 100.0f);
    // After six frames a driven bar is at 15 + 85 x 0.75^6, about 30, so the component was running
    // all along.
    EXPECT_LT(size(0).y, 40.0f);
}

TEST_F(Bars, AnElementSwitchedOffAfterTheStartIsStillDrivenAndSoAreTheOnesAfterIt) {
    for (const char* member : {"VisualizerScript", "LotusBeat", "DotVisualizer"}) {
        SetUp();
        bars(member, 3, {10, 100});
        frames(1);
        // The list holds on to the element whatever its active state, so its height takes the same
        // second step as the others.
        root->child(0)->setActive(false);
        frames(1);
        for (int e = -1; e < 3; ++e) EXPECT_FLOAT_EQ(size(e).y, 62.8125f) << member << " element " << e + 1;
        EXPECT_FALSE(Log::contains("MissingReference")) << member;
    }
}

TEST_F(Bars, WhileInactiveNothingIsWrittenAndTheListStays) {
    auto* v = static_cast<VisualizerScript*>(bars("VisualizerScript", 1, {10, 100}));
    frames(1);
    root->setActive(false);
    frames(5);
    EXPECT_FLOAT_EQ(size(0).y, 78.75f);
    root->setActive(true);
    frames(1);
    // The second step starts from the 78.75 left before the pause; the five inactive frames count
    // for nothing. The list still has two entries, so it was not filled a second time.
    EXPECT_FLOAT_EQ(size(0).y, 62.8125f);
    EXPECT_EQ(v->Visualizerobjects.size(), 2u);
}

TEST_F(Bars, SpectrumXDrivesTheWidthFromTheHeight) {
    bars("SpectrumX", 0, {50, 20});
    frames(1);
    // The step starts from the height of 20, not from the width of 50: 20 - 5 / 4 = 18.75. As the
    // height is never written, each later frame gives the same width instead of closing in on 15.
    EXPECT_FLOAT_EQ(size(-1).x, 18.75f);
    EXPECT_FLOAT_EQ(size(-1).y, 20.0f);
    frames(10);
    EXPECT_FLOAT_EQ(size(-1).x, 18.75f);
    Color c = root->getComponent<Image>()->color;
    EXPECT_FLOAT_EQ(std::max({c.r, c.g, c.b}), 1.0f) << "value 1";
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST_F(Bars, ColourIsDrawnBetweenTheBinAndOne) {
    playBin(1, 0.5f);
    // Without a root image the two children are elements 0 and 1, so child 0 follows the quiet bin
    // 0 and child 1 the tone in bin 1.
    bars("CDVisualizerScriptL", 2, {10, 100}, false);
    frames(3);
    float lowestHue[2] = {1, 1}, lowestSaturation[2] = {1, 1};
    for (int f = 0; f < 60; ++f) {
        frames(1);
        std::vector<float> m(64);
        AudioEngine::instance().spectrum(m.data(), 64, 0, FftWindow::Rectangular);
        // Makes sure the tone really reads 0.5, since the lower bounds on hue and saturation below
        // depend on it.
        ASSERT_NEAR(m[1], 0.5f, 0.01f);
        for (int e = 0; e < 2; ++e) {
            Color c = root->child(size_t(e))->getComponent<Image>()->color;
            auto [h, s, v] = hsv(c);
            EXPECT_FLOAT_EQ(v, 1.0f) << "value 1";
            EXPECT_FLOAT_EQ(c.a, 1.0f);
            // The small allowance covers rounding when the hue is worked back from the colour.
            EXPECT_GE(h, m[size_t(e)] - 1e-4f) << "element " << e << " frame " << f;
            EXPECT_GE(s, m[size_t(e)] - 1e-4f) << "element " << e << " frame " << f;
            lowestHue[e] = std::min(lowestHue[e], h);
            lowestSaturation[e] = std::min(lowestSaturation[e], s);
        }
    }
    EXPECT_LT(lowestHue[0], 0.4f) << "a quiet bin may take any hue";
    EXPECT_LT(lowestSaturation[0], 0.4f);
    // The limit lies just above the lowest possible draw of 0.5. Over 60 frames some draw should
    // come below it, which a fixed or much narrower range would not give.
    EXPECT_LT(lowestHue[1], 0.6f) << "the loud bin's draws reach down toward its magnitude";
    EXPECT_LT(lowestSaturation[1], 0.6f);
}

TEST_F(Bars, JumpersRestAtTheMinimumForAnyPivot) {
    for (const char* member : {"Smilyup", "Lovecharacter"})
        for (float pivot : {0.0f, 0.25f, 0.5f, 1.0f}) {
            SetUp();
            bars(member, 1, {40, 80}, false);
            Node* smiley = root->child(0);
            smiley->rect()->pivot = {0.5f, pivot};
            smiley->transform().setLocalPosition({33, 200, 0});
            frames(1);
            // One frame takes y from 200 straight to 15 without easing, and x keeps its 33.
            Vec3 p = smiley->transform().localPosition();
            EXPECT_NEAR(p.y, 15.0f, 1e-4) << member << " pivot " << pivot;
            EXPECT_NEAR(p.x, 33.0f, 1e-4) << member;
            EXPECT_EQ(p.z, 0.0f);
            // If the pivot's offset were added anew each frame, the position would drift during
            // these two.
            frames(2);
            EXPECT_NEAR(smiley->transform().localPosition().y, 15.0f, 1e-4) << member;
        }
}

TEST_F(Bars, HeartsScaleYFromTheirScaleThenXFromY) {
    struct Case {
        float mini, max, startY;
        Vec3 after;
    };
    // y steps from its own scale and is then limited; x steps from that new y, so its starting
    // value of 7 plays no part. From 2 within 1..3, y = 2 - 1 / 4 = 1.75 and x = 1.75 - 0.75 / 4 =
    // 1.5625. From 9, y = 7 is cut to 3 and x = 3 - 2 / 4 = 2.5. z is set to 0.
    for (Case c :
         {Case{15, 425, 1, {15, 15, 0}}, Case{1, 3, 2, {1.5625f, 1.75f, 0}}, Case{1, 3, 9, {2.5f, 3, 0}}}) {
        SetUp();
        auto* v = bars("Hartsize", 1, {40, 40}, false);
        v->MiniHeight = c.mini;
        v->maxHeight = c.max;
        root->child(0)->transform().setLocalScale({7, c.startY, 1});
        frames(1);
        Vec3 s = root->child(0)->transform().localScale();
        EXPECT_FLOAT_EQ(s.x, c.after.x) << c.startY;
        EXPECT_FLOAT_EQ(s.y, c.after.y) << c.startY;
        EXPECT_EQ(s.z, 0.0f);
    }
}

TEST_F(Bars, AnElementWithoutItsImageStopsTheFrameThere) {
    bars("SpectrumX", 1, {50, 20});
    // The elements are now the root, Bar0, NoImage and After, so the failure at element 2 comes
    // after two have been driven and before the last.
    ui(root, "NoImage", {50, 20}, false);
    ui(root, "After", {50, 20});
    frames(1);
    EXPECT_FLOAT_EQ(size(-1).x, 18.75f);
    EXPECT_FLOAT_EQ(size(0).x, 18.75f);
    EXPECT_FLOAT_EQ(size(2).x, 50.0f);
    EXPECT_TRUE(Log::contains("MissingReference: SpectrumX.onFrame")) << "the engine logs the failure";
    // The component stays in use after a failed frame: once the image is there, the next frame
    // gets past this node and reaches After.
    root->child(1)->addComponent<Image>();
    frames(1);
    EXPECT_FLOAT_EQ(size(2).x, 18.75f) << "the next frame starts again from element 0";
}

}  // namespace
}  // namespace qelt::test
