// The colour reactors on real spectra: random colours whose hue and saturation ranges narrow towards 1
// as bin 5 grows, a fresh colour every frame, and what a missing reference leaves unwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Material.h"
#include "platform/ui/Text.h"
#include "visuals/ColourChanger.h"
#include "visuals/TextColorChanger.h"

namespace qelt::test {
namespace {

struct Hsv {
    float h, s, v;
};

Hsv hsv(Color c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
    float h = 0;
    if (d > 0) {
        if (mx == c.r)
            h = std::fmod((c.g - c.b) / d + 6, 6.0f);
        else if (mx == c.g)
            h = (c.b - c.r) / d + 2;
        else
            h = (c.r - c.g) / d + 4;
    }
    return {h / 6, mx > 0 ? d / mx : 0, mx};
}

class ColourReactors : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::reset();
        Log::clear();
        Engine::instance().createScene("colours");
        AudioEngine::instance().advance(AudioEngine::kHistoryFrames);
        text = Engine::instance().activeScene()->addRoot("Caption")->addComponent<Text>();
        material = Material::create("tint");
    }
    void TearDown() override {
        tone_.reset();
        Engine::reset();
    }
    // A looping sine reading `magnitude` in bin 5 of 64.
    void playBin5(float magnitude) {
        const double hz = 5 * 48000.0 / 128;
        std::vector<float> s(48000);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = magnitude * float(std::sin(2 * M_PI * hz * double(i) / 48000));
        tone_ = AudioEngine::instance().createVoice();
        tone_->setClip(AudioClip::fromSamples("tone", s, 1));
        tone_->setLoop(true);
        tone_->play();
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            AudioEngine::instance().advance(1600);
            Engine::instance().step(1.0f / 30);
        }
    }
    ColourChanger* changer() {
        auto* c = Engine::instance().activeScene()->addRoot("Changer")->addComponent<ColourChanger>();
        c->PsMat = material;
        c->Name = text;
        return c;
    }
    Color tint() const { return material->getColor("_TintColor"); }

    Text* text = nullptr;
    std::shared_ptr<Material> material;
    std::shared_ptr<AudioVoice> tone_;
};

TEST_F(ColourReactors, InSilenceEveryFrameBringsANewColourFromTheWholeRange) {
    changer();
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
    Engine::instance().activeScene()->addRoot("Texter")->addComponent<TextColorChanger>()->Name = text;
    playBin5(0.5f);
    for (int i = 0; i < 60; ++i) {
        frames(1);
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
    EXPECT_TRUE(material->hasColor("_TintColor"));
}

TEST_F(ColourReactors, FewerThanSixBinsWriteNothing) {
    changer()->VisualizerSimples = 4;
    auto* texter = Engine::instance().activeScene()->addRoot("Texter")->addComponent<TextColorChanger>();
    texter->Name = text;
    texter->VisualizerSimples = 4;
    text->color = Color::black();
    frames(3);
    EXPECT_FALSE(material->hasColor("_TintColor"));
    EXPECT_EQ(text->color, Color::black());
}

}  // namespace
}  // namespace qelt::test
