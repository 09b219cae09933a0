// The colour reactors on real spectra: random colours whose hue and saturation ranges narrow towards 1
// as bin 5 grows, a fresh colour every frame, and what a missing reference leaves unwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Material.h"
#include "platform/ui/Text.h"
#include "support/AudioSceneTest.h"
#include "support/Hsv.h"
#include "visuals/ColourChanger.h"
#include "visuals/TextColorChanger.h"

namespace qelt::test {
namespace {

// Runs ColourChanger and TextColorChanger through engine frames and checks what they leave in two
// shared targets, the material's "_TintColor" and the text's colour. SetUp creates those targets
// and changer() hands them to a new reactor, so each test wires first and then calls frames()
// before judging anything. The tests leave the scene silent, play bin 5 at a known level, or take
// away a reference or some of the bins.
class ColourReactors : public AudioSceneTest {
  protected:
    ColourReactors() : AudioSceneTest("colours") {}

    void SetUp() override {
        AudioSceneTest::SetUp();
        text = root("Caption")->addComponent<Text>();
        material = Material::create("tint");
    }
    ColourChanger* changer() {
        auto* c = root("Changer")->addComponent<ColourChanger>();
        c->PsMat = material;
        c->Name = text;
        return c;
    }
    Color tint() const { return material->getColor("_TintColor"); }

    Text* text = nullptr;
    std::shared_ptr<Material> material;
};

TEST_F(ColourReactors, InSilenceEveryFrameBringsANewColourFromTheWholeRange) {
    changer();
    // Low marks start at 1 and high marks at 0 so that the first samples replace them. Two colours
    // a frame give 240 samples, enough for the extremes to come within 0.1 of the ends.
    float lowHue = 1, highHue = 0, lowSat = 1;
    Color last = Color::clear();
    for (int i = 0; i < 120; ++i) {
        frames(1);
        Hsv m = hsv(tint()), t = hsv(text->color);
        EXPECT_NE(tint(), last);
        // The material and the text draw their own colours.
        EXPECT_NE(tint(), text->color);
        EXPECT_FLOAT_EQ(m.v, 1);
        EXPECT_FLOAT_EQ(tint().a, 1);
        lowHue = std::min({lowHue, m.h, t.h});
        highHue = std::max({highHue, m.h, t.h});
        lowSat = std::min({lowSat, m.s, t.s});
        last = tint();
    }
    EXPECT_LT(lowHue, 0.1f);
    EXPECT_GT(highHue, 0.9f);
    EXPECT_LT(lowSat, 0.1f);
}

TEST_F(ColourReactors, ALoudBinFiveNarrowsHueAndSaturationTowardsOne) {
    changer();
    root("Texter")->addComponent<TextColorChanger>()->Name = text;
    playBin(5, 0.5f);
    frames(2);
    for (int i = 0; i < 60; ++i) {
        frames(1);
        // Both reactors write this text, so the bound has to hold whichever of them ran last.
        for (Color c : {tint(), text->color}) {
            Hsv x = hsv(c);
            // Hue 1 is hue 0 (red).
            if (x.h > 1e-4f) {
                EXPECT_GE(x.h, 0.49f);
            }
            EXPECT_GE(x.s, 0.49f);
        }
    }
}

TEST_F(ColourReactors, WithoutTheMaterialNeitherIsWrittenWithoutTheTextTheMaterialStillIs) {
    ColourChanger* c = changer();
    c->PsMat = nullptr;
    text->color = Color::black();
    frames(2);
    EXPECT_EQ(text->color, Color::black());
    EXPECT_TRUE(Log::contains("ColourChanger.onFrame"));
    c->PsMat = material;
    c->Name = nullptr;
    frames(1);
    // Nothing wrote the property while PsMat was null, so its presence shows that this last frame
    // did.
    EXPECT_TRUE(material->hasColor("_TintColor"));
}

TEST_F(ColourReactors, FewerThanSixBinsWriteNothing) {
    // With 4 bins the indexes run from 0 to 3 and bin 5 does not exist. Both reactors get the
    // limit, since either could otherwise overwrite the black text.
    changer()->VisualizerSimples = 4;
    auto* texter = root("Texter")->addComponent<TextColorChanger>();
    texter->Name = text;
    texter->VisualizerSimples = 4;
    text->color = Color::black();
    frames(3);
    EXPECT_FALSE(material->hasColor("_TintColor"));
    EXPECT_EQ(text->color, Color::black());
}

}  // namespace
}  // namespace qelt::test
