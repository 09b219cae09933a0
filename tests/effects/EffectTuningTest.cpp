// The editor's Beat and Speed sliders on the real editor: Beat scales how far the bars answer the
// song, Speed how fast the picture effects' looks run, each without touching the other.
#include <algorithm>
#include <cmath>

#include "AppFixture.h"
#include "effects/Effectmanager.h"
#include "platform/effectpacks/PictureEffect.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"

namespace qelt::test {
namespace {

class Tuning : public EditorApp {
  protected:
    // The tallest bar of the Music effect after `frames` frames of the demo song at this Beat value.
    float tallestBar(float beat, int frames) {
        SetUp();
        Harness& h = editor();
        h.call("Effectmanager.Music");
        controller().Beat->setValue(beat);
        h.call("ButtonController.AudioPlayBtn");
        h.frames(frames);
        float tallest = 0;
        Engine::instance().findObjectOfType<Effectmanager>()->MusicPlayerE->visit([&](Node& n) {
            if (n.name.rfind("Bar", 0) == 0 && n.hasRect())
                tallest = std::max(tallest, n.rect()->sizeDelta.y);
        });
        TearDown();
        return tallest;
    }
};

TEST_F(Tuning, BeatScalesHowFarTheBarsAnswerTheSong) {
    const float still = tallestBar(0.0f, 60), designed = tallestBar(0.5f, 60), strong = tallestBar(1.0f, 60);
    EXPECT_GT(designed, still + 20) << "as designed the song moves the bars";
    EXPECT_GT(strong, designed + 20) << "a stronger beat moves them further";
    EXPECT_NEAR(tallestBar(0.5f, 60), designed, 1e-3) << "the same run draws the same bars";
}

TEST_F(Tuning, SpeedScalesThePictureEffectsClockAndNothingElse) {
    Harness& h = editor();
    h.call("EffectManager.Jelly", "Jelly");
    auto* jelly =
        static_cast<PictureEffect*>(Uimanager::instance().MainImage->node().getComponent("JellyFilter"));
    struct Case {
        float slider, scale;
    };
    for (Case c : {Case{1.0f, 4.0f}, Case{0.0f, 0.25f}, Case{0.5f, 1.0f}}) {
        controller().Speed->setValue(c.slider);
        EXPECT_FLOAT_EQ(Time::motionScale(), c.scale) << c.slider;
        const double clock = jelly->clock(), start = Time::time();
        h.frames(30);
        EXPECT_NEAR(jelly->clock() - clock, c.scale, 1e-3) << "one second of frames at slider " << c.slider;
        EXPECT_NEAR(Time::time() - start, 1.0, 1e-3) << "the app's own time is untouched";
    }
    h.call("ButtonController.Speedbtn");
    EXPECT_NEAR(Time::motionScale(), std::pow(4.0f, 2 * 0.71f - 1), 1e-4) << "the preset moves the slider";
}

}  // namespace
}  // namespace qelt::test
