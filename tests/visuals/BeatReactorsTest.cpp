// The snare zoom (EventExample on the beat detector's slot, ZoomBeat easing the picture), Rotat's
// fixed spin and meanPos's centring, in a scene stepped on the fixed-step clock.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioEngine.h"
#include "platform/effectpacks/BeatDetector.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "support/AudioSceneTest.h"
#include "visuals/EventExample.h"
#include "visuals/Rotat.h"
#include "visuals/ZoomBeat.h"
#include "visuals/meanPos.h"

namespace qelt::test {
namespace {

class BeatReactors : public AudioSceneTest {
  protected:
    BeatReactors() : AudioSceneTest("beat reactors") {}

    // The picture, its ZoomBeat and the snare hook on a detector, started by one frame.
    void zoomScene(float fps) {
        picture = root("MainImage");
        audioBeat = root("AudioBeat");
        detector = audioBeat->addComponent<BeatDetector>();
        auto* zoom = root("Zoomer")->addComponent<ZoomBeat>();
        zoom->mainImag = picture;
        root("Beats")->addComponent<EventExample>()->AudioBeat = audioBeat;
        frames(1, fps);
    }
    void hit(BeatKind kind) { detector->handler(BeatEvent{kind, detector, 0}); }
    float scale() const { return picture->transform().localScale().x; }

    Node* picture = nullptr;
    Node* audioBeat = nullptr;
    BeatDetector* detector = nullptr;
};

TEST_F(BeatReactors, OneSnareAt60FpsZoomsThePictureToAbout1025AndBack) {
    zoomScene(60);
    hit(BeatKind::Snare);
    EXPECT_TRUE(ZoomBeat::Zoom);
    float top = 1;
    int zoomedFrames = 0;
    for (int i = 0; i < 30; ++i) {
        zoomedFrames += ZoomBeat::Zoom;
        frames(1, 60);
        top = std::max(top, scale());
    }
    EXPECT_EQ(zoomedFrames, 3);
    // Three frames of (1.5 - s) / 60 from 1.
    EXPECT_NEAR(top, 1.0246f, 0.0005f);
    EXPECT_FALSE(ZoomBeat::Zoom);
    EXPECT_LT(scale(), top);
    EXPECT_GT(scale(), 1.0f);
}

TEST_F(BeatReactors, TheFirstSnaresClearingEndsTheZoomOfASecondOneSoonAfter) {
    // 1/64 s frames keep the clock exact: the second snare comes 2 frames (0.031 s) after the first.
    zoomScene(64);
    hit(BeatKind::Snare);
    frames(2, 64);
    hit(BeatKind::Snare);
    frames(1, 64);
    EXPECT_TRUE(ZoomBeat::Zoom);
    frames(1, 64);  // 0.0625 s after the first: its routine clears the flag the second set
    EXPECT_FALSE(ZoomBeat::Zoom);
    frames(4, 64);  // past the second routine's own clearing, which changes nothing
    EXPECT_FALSE(ZoomBeat::Zoom);
}

TEST_F(BeatReactors, KickHiHatAndEnergyDoNotZoom) {
    zoomScene(30);
    for (BeatKind k : {BeatKind::Kick, BeatKind::HiHat, BeatKind::Energy}) {
        hit(k);
        EXPECT_FALSE(ZoomBeat::Zoom) << beatKindName(k);
        frames(1, 30);
    }
    EXPECT_FLOAT_EQ(scale(), 1.0f);
}

TEST_F(BeatReactors, TheHookTakesTheDetectorsOnlySlot) {
    picture = root("MainImage");
    audioBeat = root("AudioBeat");
    detector = audioBeat->addComponent<BeatDetector>();
    int earlier = 0;
    detector->handler = [&](const BeatEvent&) { ++earlier; };
    root("Beats")->addComponent<EventExample>()->AudioBeat = audioBeat;
    frames(1, 30);
    hit(BeatKind::Snare);
    EXPECT_EQ(earlier, 0);
    EXPECT_TRUE(ZoomBeat::Zoom);
}

TEST_F(BeatReactors, WithoutADetectorNoHookIsSetAndTheFailureIsLogged) {
    audioBeat = root("AudioBeat");
    root("Beats")->addComponent<EventExample>()->AudioBeat = audioBeat;
    frames(2, 30);
    EXPECT_TRUE(Log::contains("EventExample.onStart"));
}

TEST_F(BeatReactors, RotatTurnsTwoDegreesAFrameWhateverTheFrameRate) {
    for (float fps : {60.0f, 30.0f}) {
        Node* n = root("Spinner");
        n->addComponent<Rotat>();
        frames(int(fps), fps);
        // One second: 120 degrees at 60 fps, 60 at 30, clockwise about z.
        Vec3 expected = Quat::fromAxisAngle({0, 0, 1}, -2 * fps).rotate({1, 0, 0});
        Vec3 got = n->transform().localRotation().rotate({1, 0, 0});
        EXPECT_NEAR(got.x, expected.x, 1e-4) << fps;
        EXPECT_NEAR(got.y, expected.y, 1e-4) << fps;
        Engine::instance().destroy(n);
    }
}

TEST_F(BeatReactors, MeanPosSitsAtTheMeanOfItsObjects) {
    Node* a = root("A");
    Node* b = root("B");
    b->transform().setWorldPosition({2, 4, 6});
    Node* centre = root("Centre");
    centre->transform().setWorldPosition({9, 9, 9});
    centre->addComponent<meanPos>()->objects = {a, b};
    frames(1, 30);
    EXPECT_EQ(centre->transform().worldPosition(), (Vec3{1, 2, 3}));
    b->transform().setWorldPosition({4, 0, -2});
    frames(1, 30);
    EXPECT_EQ(centre->transform().worldPosition(), (Vec3{2, 0, -1}));
}

TEST_F(BeatReactors, MeanPosWithNoObjectsStaysWhereItIs) {
    Node* centre = root("Centre");
    centre->transform().setWorldPosition({5, 6, 7});
    centre->addComponent<meanPos>();
    frames(2, 30);
    EXPECT_EQ(centre->transform().worldPosition(), (Vec3{5, 6, 7}));
}

}  // namespace
}  // namespace qelt::test
