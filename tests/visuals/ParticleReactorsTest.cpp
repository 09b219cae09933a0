// The particle reactors on real audio: spectrum bin 5 setting simulation speeds, and the song player's
// loudness in dB with its speed remap and the trail switch of particalAudio's second system.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/ParticleSystem.h"
#include "support/AudioSceneTest.h"
#include "visuals/FirePartical.h"
#include "visuals/ParticleReactor.h"
#include "visuals/particalAudio.h"

namespace qelt::test {
namespace {

// Checks how two families of components turn audio into particle simulation speeds: one multiplies
// spectrum bin 5 by a factor per system, the other uses the decibel level of the tagged player.
// system() makes particle systems that start at speed 7, which stays visible when nothing is
// written, and wire() attaches a spectrum reactor to them by class name. Loudness extends the
// fixture with a player and two systems, and its playRms() sets a level and runs the frames needed
// before speeds are read.
class Reactors : public AudioSceneTest {
  protected:
    Reactors() : AudioSceneTest("reactors") {}

    ParticleSystem* system(const std::string& name) {
        auto* ps = root(name)->addComponent<ParticleSystem>();
        ps->main.simulationSpeed = 7;
        return ps;
    }
};

// Factors stand in the order Ps, Ps2, Ps3, Ps4, and their count is the number of systems the test
// wires.
struct Member {
    const char* name;
    std::vector<float> factors;
};

const Member kMembers[] = {
    {"DotFirepartical", {100, 100, 100, 100}},
    {"BabyBath", {100, 100, 100, 100}},
    {"ballonlove2", {100, 100, 100, 100}},
    {"LovePartical", {100, 100, 100}},
    {"Babybubble", {100, 100}},
    {"CDpartical", {50, 100}},
    {"Smilypartical", {50, 100}},
    {"StarPartical", {50, 100}},
};

// The component is created by name and cast without a check, so m.name must be a class derived
// from ParticleReactor. At most four systems fit refs; a null entry leaves that reference empty.
ParticleReactor* wire(Node* n, const Member& m, const std::vector<ParticleSystem*>& systems) {
    auto* r = static_cast<ParticleReactor*>(n->addComponent(m.name));
    Ref<ParticleSystem>* refs[] = {&r->Ps, &r->Ps2, &r->Ps3, &r->Ps4};
    for (size_t i = 0; i < systems.size(); ++i) *refs[i] = systems[i];
    return r;
}

TEST_F(Reactors, BinFiveTimesEachSystemsFactorIsItsSpeed) {
    for (float m : {0.0f, 0.01f, 0.5f}) {
        SetUp();
        playBin(5, m);
        std::vector<std::vector<ParticleSystem*>> wired;
        for (const Member& member : kMembers) {
            std::vector<ParticleSystem*> systems;
            for (size_t i = 0; i < member.factors.size(); ++i) systems.push_back(system(member.name));
            wire(root(std::string(member.name) + " reactor"), member, systems);
            wired.push_back(systems);
        }
        frames(3);
        // The tolerance grows with the level: at m = 0.5 a factor of 100 expects 50 within 0.051,
        // at m = 0 it expects 0 within 0.001.
        for (size_t k = 0; k < std::size(kMembers); ++k)
            for (size_t i = 0; i < kMembers[k].factors.size(); ++i)
                EXPECT_NEAR(wired[k][i]->main.simulationSpeed, m * kMembers[k].factors[i],
                            1e-3 * (1 + m * 100))
                    << kMembers[k].name << " system " << i << " at m = " << m;
    }
}

TEST_F(Reactors, AMissingThirdSystemChangesNoSpeedThatFrame) {
    playBin(5, 0.01f);
    // The gap sits third so that the systems before it are tested too: A and B must keep 7
    // although their own references are set.
    std::vector<ParticleSystem*> systems{system("A"), system("B"), nullptr, system("D")};
    auto* r = wire(root("Reactor"), kMembers[0], systems);
    frames(2);
    for (ParticleSystem* ps : {systems[0], systems[1], systems[3]}) EXPECT_EQ(ps->main.simulationSpeed, 7);
    EXPECT_TRUE(Log::contains("DotFirepartical.onFrame"));
    r->Ps3 = system("C");
    frames(1);
    EXPECT_NEAR(systems[0]->main.simulationSpeed, 1, 1e-3);
}

TEST_F(Reactors, SilenceFreezesEmissionAndMotion) {
    ParticleSystem* a = system("A");
    a->emission.rateOverTime = MinMaxCurve::constant(60);
    a->main.startSpeed = MinMaxCurve::constant(2);
    ParticleSystem* b = system("B");
    wire(root("Reactor"), kMembers[4], {a, b});
    playBin(5, 0.01f);
    frames(10);
    const int alive = a->particleCount();
    ASSERT_GT(alive, 0);
    tone_.reset();
    // One frame without the tone lets the speed drop to 0 before the position is taken; sampled
    // earlier, the particle could still move.
    frames(1);
    const Vec3 at = a->worldPosition(a->simulation().particles()[0]);
    frames(20);
    EXPECT_EQ(a->main.simulationSpeed, 0);
    EXPECT_EQ(a->particleCount(), alive);
    EXPECT_EQ(a->worldPosition(a->simulation().particles()[0]), at);
}

TEST_F(Reactors, FewerThanSixBinsWriteNoSpeed) {
    playBin(5, 0.01f);
    ParticleSystem* a = system("A");
    wire(root("Reactor"), kMembers[4], {a, system("B")})->VisualizerSimples = 4;
    frames(2);
    EXPECT_EQ(a->main.simulationSpeed, 7);
}

// The song player: a node tagged "Audio" playing a square wave of a given RMS.
class Loudness : public Reactors {
  protected:
    void SetUp() override {
        Reactors::SetUp();
        player = songPlayer();
        ps = system("Flames");
        ps2 = system("Sparks");
    }
    void playRms(float rms) {
        std::vector<float> s(4800);
        // Samples alternate between -rms and +rms, so each square is the same and the RMS of any
        // stretch equals the amplitude. The even length keeps the alternation going across the
        // loop.
        for (size_t i = 0; i < s.size(); ++i) s[i] = (i % 2 ? rms : -rms);
        player->setClip(AudioClip::fromSamples("square", s, 1));
        player->setLoop(true);
        player->play();
        frames(2);
    }
    AudioSource* player = nullptr;
    ParticleSystem* ps = nullptr;
    ParticleSystem* ps2 = nullptr;
};

TEST_F(Loudness, TheLevelIsDecibelsAgainstTheReferenceNeverBelowMinus160) {
    auto* fire = root("Fire")->addComponent<FirePartical>();
    fire->Ps = ps;
    struct Case {
        float rms, db;
    };
    // Levels are 20 * log10(rms / 0.1): 0.2 gives 20 * log10(2) = 6.0206 and 1.0 gives 20.
    for (Case c : {Case{0.2f, 6.0206f}, Case{0.05f, -6.0206f}, Case{1.0f, 20}, Case{0.5f, 13.9794f}}) {
        playRms(c.rms);
        EXPECT_NEAR(fire->rmsValue, c.rms, 1e-5) << c.rms;
        EXPECT_NEAR(fire->dbValue, c.db, 1e-3) << c.rms;
        EXPECT_NEAR(ps->main.simulationSpeed, c.db, 1e-3) << c.rms;
    }
    player->stop();
    frames(2);
    EXPECT_EQ(fire->dbValue, -160);
    EXPECT_EQ(ps->main.simulationSpeed, -160);
}

TEST(LoudnessRemap, WholeLevelsAreRemappedByExactComparisons) {
    struct Case {
        float level, speed;
    };
    // The listed whole levels from 0 to 3 become 2, from 4 to 6 become 3, from 7 to 9 become 7 and
    // from 10 to 15 become 10. The fractional 4.37 passes through although it lies inside a step,
    // as do -160, 16 and 20.
    for (Case c : {Case{0, 2}, Case{1, 2}, Case{3, 2}, Case{4, 3}, Case{6, 3}, Case{7, 7}, Case{8, 7},
                   Case{9, 7}, Case{10, 10}, Case{12, 10}, Case{15, 10}, Case{16, 16}, Case{4.37f, 4.37f},
                   Case{-160, -160}, Case{20, 20}})
        EXPECT_EQ(LoudnessReactor::remapSpeed(c.level), c.speed) << c.level;
}

TEST_F(Loudness, TheSecondSystemsTrailsSwitchAroundFiveToSixDecibels) {
    auto* audio = root("Embers")->addComponent<particalAudio>();
    audio->Ps = ps;
    audio->Ps2 = ps2;
    // 5.5 dB is an amplitude of about 0.188. It is played twice because the trails keep their
    // previous state there: on after 8 dB, off after 4.9 dB.
    const float at5_5 = 0.1f * std::pow(10.0f, 5.5f / 20);
    playRms(0.1f * std::pow(10.0f, 8.0f / 20));
    EXPECT_TRUE(ps2->trails.enabled);
    EXPECT_NEAR(ps2->main.simulationSpeed, 8, 1e-3);
    playRms(at5_5);
    EXPECT_TRUE(ps2->trails.enabled) << "after a loud passage";
    EXPECT_NEAR(ps2->main.simulationSpeed, 5.5f, 1e-3);
    playRms(0.1f * std::pow(10.0f, 4.9f / 20));
    EXPECT_FALSE(ps2->trails.enabled);
    EXPECT_EQ(ps2->main.simulationSpeed, 0);
    playRms(at5_5);
    EXPECT_FALSE(ps2->trails.enabled) << "after a quiet passage";
    EXPECT_NEAR(ps2->main.simulationSpeed, 5.5f, 1e-3);
    player->stop();
    frames(2);
    EXPECT_EQ(ps->main.simulationSpeed, -160);
    EXPECT_EQ(ps2->main.simulationSpeed, 0);
    EXPECT_FALSE(ps2->trails.enabled);
}

TEST_F(Loudness, WithoutTheSecondSystemTheFirstKeepsTheRawLevel) {
    auto* audio = root("Embers")->addComponent<particalAudio>();
    audio->Ps = ps;
    // An RMS of 0.1 is the reference, 0 dB, which the remap would turn into 2. A speed near 0
    // shows that the first system never got the remapped value.
    playRms(0.1f);
    EXPECT_NEAR(ps->main.simulationSpeed, 0, 1e-4);
    EXPECT_NE(ps->main.simulationSpeed, 2);
    EXPECT_TRUE(Log::contains("particalAudio.onFrame"));
}

TEST_F(Loudness, WithoutATaggedPlayerNothingIsWritten) {
    auto* fire = root("Fire")->addComponent<FirePartical>();
    fire->Ps = ps;
    // The player is silent here, so a reactor that still found it would write -160 instead of
    // leaving 7.
    player->node().tag.clear();
    frames(2);
    EXPECT_EQ(ps->main.simulationSpeed, 7);
}

}  // namespace
}  // namespace qelt::test
