// The band spheres, the sample line, the wave line with its collider chain, the plain wave line and
// the two control panels, in scenes stepped on the fixed-step clock with real audio.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/effectpacks/WaveLine.h"
#include "platform/engine/BoxCollider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SphereCollider.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SphereRenderer.h"
#include "support/AudioSceneTest.h"
#include "visuals/LineWaveCollider.h"
#include "visuals/Linerenderer.h"
#include "visuals/Spectrum.h"
#include "visuals/guiE3.h"
#include "visuals/guiMenu.h"

namespace qelt::test {
namespace {

// Puts visual components in small scenes, steps them a frame at a time and compares the positions,
// fields and log entries they leave with numbers worked out from the input. Scene3d supplies
// looping tones whose spectrum is known in advance, and the fixtures derived from it build the
// scenes and step one frame so that the components start. What a component reads at its start,
// such as the bin count or the template cube, has to be set before that frame. Fields of a wave
// changed later show after a further frame, and Controls feeds mouse input between frames.
class Scene3d : public AudioSceneTest {
  protected:
    Scene3d() : AudioSceneTest("bands and lines") {}

    // Looping sines, each at the centre of bin `bin` of a `bins`-bin spectrum with `magnitude`, plus `dc`.
    static std::shared_ptr<AudioClip> tones(int bins, std::vector<std::pair<int, float>> parts,
                                            float dc = 0) {
        // The length is a whole number of 2 x bins windows and every part makes whole cycles in
        // one window, so the loop joins without a jump that would spread into other bins. For 64
        // bins it is 128 x 384 = 49152 samples. The max keeps at least one window for very large
        // bin counts.
        std::vector<float> s(size_t(2 * bins) * std::max(1, 49152 / (2 * bins)));
        for (size_t i = 0; i < s.size(); ++i) {
            double v = dc;
            for (auto [bin, magnitude] : parts)
                v += magnitude * std::sin(2 * M_PI * bin * double(i) / (2.0 * bins));
            s[i] = float(v);
        }
        return AudioClip::fromSamples("tones", s, 1);
    }
};

class Bands : public Scene3d {
  protected:
    // The tagged song player and a Spectrum under a stage at the world's origin; one frame starts it
    // and its periodic checks are stopped, so the test calls each check itself.
    Spectrum* bands(int bins) {
        // The tagged player has to exist before the Spectrum starts: a start without one makes no
        // spheres.
        player = songPlayer();
        auto* s = root("Stage")->addChild("Bands")->addComponent<Spectrum>();
        // Set before the first frame, because the start takes the number of spheres from it: 7 for
        // 64 bins, 14 for 8192.
        s->numOfSamples = bins;
        frames(1);
        s->cancelCalls();
        return s;
    }
    void play(std::shared_ptr<AudioClip> clip) {
        player->setClip(std::move(clip));
        player->setLoop(true);
        player->play();
        // The spectrum reads the last 2 x bins samples: all of them the tones'.
        frames(12);
    }
    // The index is not checked, so the band must be below g.size() and the Spectrum must have
    // started.
    float y(Spectrum* s, int band) const { return s->g[size_t(band)]->transform().worldPosition().y; }
    // Null until bands() or the test itself sets it, so play() can only follow that.
    AudioSource* player = nullptr;
};

// Band b covers bins 2^b - 1 to 2^(b+1) - 2, cut off at the last bin. Band 12 ends at bin 8190,
// which leaves bin 8191 to a fourteenth band.
TEST_F(Bands, FourteenSpheresFor8192BinsEachShowingItsOctaveOneCheckBehind) {
    Spectrum* s = bands(8192);
    ASSERT_EQ(s->g.size(), 14u);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(s->g[size_t(i)]->transform().worldPosition(), (Vec3{float(i), 0, 0}));
        auto* sphere = s->g[size_t(i)]->getComponent<SphereRenderer>();
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->material->color(), (Color{0, 1, 1, 1}));
    }
    // Bin 2 is band 1 (bins 1-2); bin 100 is band 6 (bins 63-126).
    play(tones(8192, {{2, 0.1f}, {100, 0.05f}}));
    s->check();
    for (int i = 0; i < 14; ++i) EXPECT_EQ(y(s, i), 0) << "the first check shows the zeros before it";
    s->check();
    // Both heights are 32 times the tone's magnitude, 0.1 x 32 = 3.2 and 0.05 x 32 = 1.6, although
    // band 1 is 2 bins wide and band 6 is 64: a band's width does not dilute its tone.
    EXPECT_NEAR(y(s, 1), 3.2f, 1e-3);
    EXPECT_NEAR(y(s, 6), 1.6f, 1e-3);
    for (int i : {2, 3, 5, 7, 13}) EXPECT_NEAR(y(s, i), 0, 1e-3) << i;
    EXPECT_EQ(s->g[0]->transform().worldPosition(), (Vec3{0, 0, 0}));
    player->stop();
    // Gives the tones time to leave the samples the spectrum reads. The next check still shows
    // what the one before it read, and the check after that shows the silence.
    frames(12);
    s->check();
    EXPECT_NEAR(y(s, 1), 3.2f, 1e-3) << "one check behind";
    s->check();
    EXPECT_NEAR(y(s, 1), 0, 1e-3);
}

// Band 5 ends at bin 62, and of band 6 (63 to 126) a 64-bin spectrum has only its first bin. A
// tone there must lift sphere 6 and leave sphere 5 down.
TEST_F(Bands, SevenSpheresFor64BinsTheLastBeingBin63Alone) {
    Spectrum* s = bands(64);
    ASSERT_EQ(s->g.size(), 7u);
    play(tones(64, {{63, 0.1f}}));
    // Two checks are needed: the first reads the tone, the second shows it.
    s->check();
    s->check();
    EXPECT_NEAR(y(s, 6), 3.2f, 1e-3);
    EXPECT_NEAR(y(s, 5), 0, 1e-3);
}

// This test does not go through bands(), which would cancel the periodic checks it counts.
TEST_F(Bands, TheChecksRunFifteenTimesASecond) {
    player = songPlayer();
    // Bin 63 of 64 growing all the time, so every check raises sphere 6 and only a check moves it.
    std::vector<float> rising(96000);
    // The amplitude starts at 0.01 and gains 0.05 per 48000 samples, ending near 0.11, so
    // successive checks read different levels and each one moves the sphere.
    for (size_t i = 0; i < rising.size(); ++i)
        rising[i] = (0.01f + 0.05f * float(i) / 48000) * float(std::sin(2 * M_PI * 63 * double(i) / 128));
    player->setClip(AudioClip::fromSamples("rising", rising, 1));
    player->play();
    auto* s = root("Stage")->addChild("Bands")->addComponent<Spectrum>();
    s->numOfSamples = 64;
    // These frames let the component start and fill g before y() indexes it.
    frames(6, 60);
    int moves = 0;
    float last = y(s, 6);
    for (int i = 0; i < 60; ++i) {
        frames(1, 60);
        if (y(s, 6) != last) ++moves;
        last = y(s, 6);
    }
    // Sixty frames at 60 fps are one second. One move more or less is allowed because the counted
    // second may begin anywhere between two checks.
    EXPECT_NEAR(moves, 15, 1);
}

TEST_F(Bands, WithoutATaggedNodeNoSphereIsMade) {
    auto* s = root("Stage")->addChild("Bands")->addComponent<Spectrum>();
    frames(3);
    EXPECT_TRUE(s->g.empty());
    EXPECT_TRUE(Log::contains("Spectrum.onStart"));
}

TEST_F(Bands, TheSpheresGoAndComeWithTheirEffect) {
    Spectrum* s = bands(64);
    Node* stage = Engine::instance().find("Stage");
    stage->setActive(false);
    // activeInHierarchy takes the ancestors into account, so it can change with the Stage although
    // the test never touches a sphere.
    for (const Ref<Node>& g : s->g) EXPECT_FALSE(g->activeInHierarchy());
    stage->setActive(true);
    for (const Ref<Node>& g : s->g) EXPECT_TRUE(g->activeInHierarchy());
}

class SampleLine : public Scene3d {
  protected:
    Linerenderer* line() {
        Node* cube = root("Cube");
        cube->ensureRect().sizeDelta = {0.8f, 0.8f};
        // The cube only serves as a template for the blocks, so it is switched off itself.
        cube->setActive(false);
        Node* n = root("Stage")->addChild("SampleLine");
        n->ensureRect().sizeDelta = {0, 0};
        // The x of 5 is there to be overwritten: the start moves the node to x = -32 and keeps its
        // y of 3.
        n->transform().setLocalPosition({5, 3, 0});
        n->addComponent<LineRenderer>();
        auto* l = n->addComponent<Linerenderer>();
        l->cube = cube;
        frames(1);
        return l;
    }
    float blockY(Linerenderer* l, int i) const {
        return l->cubesTransform[size_t(i)]->transform().worldPosition().y;
    }
};

TEST_F(SampleLine, SixtyFourBlocksFromMinus32InARow) {
    Linerenderer* l = line();
    EXPECT_EQ(l->node().transform().worldPosition(), (Vec3{-32, 3, 0}));
    ASSERT_EQ(l->cubesTransform.size(), 64u);
    // Blocks stand one unit apart, block i at x = i - 32, so the row runs from -32 to 31.
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ(l->cubesTransform[size_t(i)]->transform().worldPosition().x, float(i - 32));
    EXPECT_EQ(l->lRenderer->positionCount(), 64);
}

TEST_F(SampleLine, BlocksJumpToTheirTargetsClampedTo50AndSinkByGravity) {
    Linerenderer* l = line();
    // DC reads twice its value in bin 0: 0.5 there gives 0.5 x 50 = 25; bin 10 of 0.5 gives 75 -> 50.
    playLooping(tones(64, {{10, 0.5f}}, 0.25f));
    frames(3);
    EXPECT_NEAR(blockY(l, 0), 25, 0.05);
    EXPECT_FLOAT_EQ(blockY(l, 10), 50);
    // Vertex 10 shares its block's x, 10 - 32 = -22, and its clamped height.
    EXPECT_EQ(l->lRenderer->getPosition(10), (Vec3{-22, 50, 0}));
    // Once the tone ends, block and line part: the line's vertex is at 0 after one frame, while
    // the block has sunk by only 0.25, from 50 to 49.75.
    tone_.reset();
    frames(1);
    EXPECT_FLOAT_EQ(blockY(l, 10), 49.75f);
    EXPECT_FLOAT_EQ(l->lRenderer->getPosition(10).y, 0);
    // At 0.25 a frame a block at 50 needs 200 frames to come down. The other 50 show that it rests
    // at 0 and does not sink further.
    frames(250);
    for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(blockY(l, i), 0) << i;
}

class Waves : public Scene3d {
  protected:
    LineWaveCollider* wave(Vec3 at = {1, 2, 3}) {
        Node* n = root("Wave");
        n->transform().setLocalPosition(at);
        n->addComponent<LineRenderer>();
        auto* w = n->addComponent<LineWaveCollider>();
        frames(1);
        return w;
    }
    // One child of Colliders is not a per-frame copy and is left out. Call this only after wave()
    // has run a frame: with no children the unsigned result would wrap around.
    size_t copies(LineWaveCollider* w) const { return w->Colliders->childCount() - 1; }
};

TEST_F(Waves, TheDefaultsMakeSixtyScaledCollidersAlongTheLine) {
    LineWaveCollider* w = wave();
    // wave() has already run one frame. After this second one, copies that were not removed would
    // raise the count from 60 to 120.
    frames(1);
    ASSERT_EQ(w->colliders.size(), 60u);
    EXPECT_EQ(copies(w), 60u) << "the last frame's copies are gone";
    for (size_t c = 0; c < 60; ++c) {
        Node& copy = *w->colliders[c];
        EXPECT_NE(copy.getComponent<BoxCollider>(), nullptr);
        EXPECT_EQ(copy.transform().localScale(), (Vec3{0.2f, 0.2f, 0.2f}));
        // With the default gap of 5, copy c follows vertex 5c, from 0 up to 295. linePositions are
        // relative to the node, so the node's own x of 1 and y of 2 are added below.
        const Vec3 at = copy.transform().worldPosition(), v = w->linePositions[c * 5];
        EXPECT_NEAR(at.x, 1 + v.x, 1e-4);
        EXPECT_NEAR(at.y, 2 + v.y, 1e-4);
    }
    EXPECT_FALSE(w->colliderGO->activeSelf());
    EXPECT_EQ(w->lrComp->positionCount(), 300);
    // Vertex i lies at i / 300 of the length of 10, so the last one stops a step short: 299 / 300
    // x 10 = 9.9667.
    EXPECT_NEAR(w->lrComp->getPosition(299).x, 9.9667f, 1e-4);
    EXPECT_FALSE(w->lrComp->useWorldSpace);
}

TEST_F(Waves, TheGapIsClampedToOneToTwenty) {
    struct Case {
        int gap, stored;
        size_t copies;
    };
    LineWaveCollider* w = wave();
    // A collider goes on every gap-th vertex from 0 on, so the count is 300 / gap rounded up. A
    // gap of 7 gives 43, the last at vertex 294. The clamped gap is written back to the public
    // field.
    for (Case c : {Case{0, 1, 300}, Case{50, 20, 15}, Case{7, 7, 43}}) {
        w->collidersGap = c.gap;
        frames(1);
        EXPECT_EQ(w->collidersGap, c.stored);
        EXPECT_EQ(w->colliders.size(), c.copies) << c.gap;
    }
}

TEST_F(Waves, ATargetStretchesTheWaveAndSpreadsTheCollidersToIt) {
    LineWaveCollider* w = wave({0, 0, 0});
    Node* target = root("Target");
    target->transform().setLocalPosition({0, 0, 7});
    w->targetOptional = target;
    // Middle is set on purpose, so that the switch back to Start, which a target forces, can be
    // seen.
    w->origin = Origins::Middle;
    frames(1);
    EXPECT_FLOAT_EQ(w->lengh, 7);
    EXPECT_EQ(w->origin, Origins::Start);
    // Copy k sits k / 300 of the way to the target, moved off the axis by its vertex's y and z only.
    for (size_t c : {size_t(0), size_t(30), size_t(59)}) {
        const Vec3 at = w->colliders[c]->transform().worldPosition();
        // c x 5 is the vertex the copy follows: copy 30 follows vertex 150, at 7 x 150 / 300 =
        // 3.5.
        EXPECT_NEAR(at.z, 7.0f * float(c * 5) / 300, 1e-4) << c;
    }
}

TEST_F(Waves, TheInvertedWarpDrawsVertexZeroAtVertexOne) {
    LineWaveCollider* w = wave();
    w->warpInvert = true;
    frames(1);
    EXPECT_FLOAT_EQ(w->ampT, 0.5f);
    EXPECT_EQ(w->lrComp->getPosition(0), w->posVtx2);
    EXPECT_EQ(w->lrComp->getPosition(0), w->linePositions[1]);
    // Only the vertex handed to the renderer is replaced; the stored one keeps its value. If the
    // two were equal, the checks above would pass without any inversion.
    EXPECT_NE(w->linePositions[0], w->linePositions[1]);
}

TEST_F(Waves, SphereCollidersReplaceTheBoxes) {
    LineWaveCollider* w = wave();
    w->waveCollider = WaveColliders::Sphere;
    frames(2);
    EXPECT_NE(w->colliders[0]->getComponent<SphereCollider>(), nullptr);
    // Rules out a copy that carries both kinds of collider.
    EXPECT_EQ(w->colliders[0]->getComponent<BoxCollider>(), nullptr);
}

TEST_F(Waves, ThePlainWaveLineDrawsTheSameWave) {
    Node* n = root("Plain");
    auto* plain = n->addComponent<WaveLine>();
    // No frame runs between adding the plain line and this call, whose frame starts both. They
    // have then run equally long and can be compared exactly.
    LineWaveCollider* w = wave();
    frames(1);
    ASSERT_NE(plain->lrComp.get(), nullptr);
    ASSERT_EQ(plain->lrComp->positionCount(), 300);
    for (int i : {0, 100, 299}) EXPECT_EQ(plain->lrComp->getPosition(i), w->lrComp->getPosition(i)) << i;
}

// Immediate-mode controls on a 720 x 1280 screen: a tap at a GUI point (origin top-left).
class Controls : public Waves {
  protected:
    void tap(float gx, float gy) {
        // The mouse position counts y from the bottom and GUI points count it from the top, hence
        // the flip. Press and release each get a frame of their own, so the controls see the
        // button down before it goes up.
        Input::feedMouseMove({gx, float(Screen::height()) - gy});
        Input::feedMouseButton(0, true);
        frames(1);
        Input::feedMouseButton(0, false);
        frames(1);
    }
};

TEST_F(Controls, TheMenuDrivesTheSecondSpheresWaveAndDragsIt) {
    Node* spheres[3];
    for (int i = 0; i < 3; ++i) {
        spheres[i] = root("Sphere" + std::to_string(i));
        spheres[i]->addComponent<WaveLine>();
    }
    Node* cam = root("Camera");
    auto* menu = root("Menu")->addComponent<guiMenu>();
    menu->sphere1 = spheres[0];
    menu->sphere2 = spheres[1];
    menu->sphere3 = spheres[2];
    menu->cam = cam;
    // The index counts from 0, so 1 selects sphere2.
    menu->tgInt = 1;
    frames(1);
    const float W = float(Screen::width()), H = float(Screen::height());
    // On the 720 x 1280 screen this is (689, 1205), one pixel inside the slider's right end at
    // 690.
    tap(W - 200 + 40 + 130 - 1, H - 150 + 65 + 10);  // the right end of the frequency slider
    EXPECT_GT(spheres[1]->getComponent<WaveLine>()->freq, 19);
    EXPECT_FLOAT_EQ(spheres[0]->getComponent<WaveLine>()->freq, 2.5f);
    EXPECT_EQ(menu->activeSphere.get(), spheres[1]);
    // Moves the pointer away from the slider and lets a frame pass before button 1 goes down, so
    // that this jump does not count as part of the drag.
    Input::feedMouseMove({300, 300});
    frames(1);
    Input::feedMouseButton(1, true);
    frames(1);
    Input::feedMouseMove({400, 300});
    frames(1);
    Input::feedMouseButton(1, false);
    // 100 pixels are 10 on the "Mouse X" axis, half of that along the camera's x.
    EXPECT_NEAR(spheres[1]->transform().worldPosition().x, 5, 1e-4);
    EXPECT_EQ(spheres[0]->transform().worldPosition(), (Vec3{0, 0, 0}));
}

TEST_F(Controls, GuiE3SetsTheWalkSpeed) {
    LineWaveCollider* w = wave();
    root("Controls")->addComponent<guiE3>()->waveSphere = &w->node();
    const float W = float(Screen::width()), H = float(Screen::height());
    // The slider spans x from 288 to 432 on a screen 720 wide. This tap lands at 431 and the later
    // one at 288, so the speed must come out near each end of a range that reaches both signs.
    tap(0.4f * W + 0.2f * W - 1, H - 15);
    EXPECT_GT(w->walkAuto, 6.5f);
    tap(0.4f * W, H - 15);
    EXPECT_LT(w->walkAuto, -6.5f);
}

}  // namespace
}  // namespace qelt::test
