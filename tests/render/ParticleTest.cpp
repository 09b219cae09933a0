// Particle systems set up by scene files and run on the fixed-step clock, checked by their particles
// and by the pixels a camera sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneLoader.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SceneRenderer.h"
#include "support/TestFolder.h"

namespace qelt::test {
namespace {

namespace fs = std::filesystem;

// Runs particle systems from scene files on a fixed clock of 30 steps a second and checks the
// particles they hold or the pixels they draw. load writes and loads a scene, frames advances it,
// and pixels draws it as it stands without advancing the clock. Many tests pin chance down with
// one burst, long lives and zero or constant speed, so that results can be worked out by hand;
// others compare whole runs made from the same seed. Tests that build several scenes reset the
// engine before each, and each load replaces the camera that pixels and screenOf use.
class Particles : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::reset();
        Log::clear();
        Random::seed(7);
        dir = freshTestFolder("particles-");
    }
    void TearDown() override {
        Engine::reset();
        fs::remove_all(dir);
    }

    // A scene with a camera at (0, 0, -10) looking along +z and one node "Ps" with a ParticleSystem
    // whose modules are `modules` (JSON object members).
    ParticleSystem* load(const std::string& modules, const std::string& extra = "") {
        // modules lands inside the component's braces, so it needs no outer braces and no trailing
        // comma, while extra follows the object Ps in the array and must start with a comma. The
        // unnamed stream closes at the end of the statement, so the file is complete on disk
        // before it is loaded.
        std::ofstream(dir / "ps.json") << R"({ "scene": "Ps", "objects": [
            { "name": "Cam", "position": [0, 0, -10], "components": [ { "type": "Camera", "clearColor": "#000000" } ] },
            { "id": "ps", "name": "Ps", "components": [ { "type": "ParticleSystem", )"
                                       << modules << R"( } ] } )" << extra << R"( ] })";
        Engine::instance().setSceneFolder(dir.string());
        Scene& s = Engine::instance().loadSceneNow("Ps");
        camera = s.roots()[0]->getComponent<Camera>();
        return s.roots()[1]->getComponent<ParticleSystem>();
    }
    std::vector<Color32> pixels() {
        RenderTarget target(180, 320);
        SceneRenderer::shared().renderCameras({camera}, target);
        std::vector<Color32> out;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) out.push_back(target.pixel(x, y));
        return out;
    }
    void frames(int n) { Engine::instance().runFixed(n, 30); }
    // The pixel of the last pixels() at (x, y), y from the bottom.
    static Color32 at(const std::vector<Color32>& px, int x, int y) { return px[size_t(319 - y) * 180 + x]; }
    // The screen pixel of a world point for the test camera (180 x 320).
    Vec2 screenOf(Vec3 world) const {
        Vec3 s = camera->view(180, 320).worldToScreen(world);
        return {s.x, s.y};
    }

    fs::path dir;
    Camera* camera = nullptr;
};

// Ranges for life, speed, size and colour, a cone and noise give the seed plenty to act on. At 60
// a second and at most 2 s of life, about 120 particles exist at once, so the limit of 500 is not
// reached.
const char* kFountain = R"("main": { "startLifetime": [1, 2], "startSpeed": [2, 4], "startSize": [0.2, 0.5],
    "startColor": ["#ff8800", "#ffee00"], "maxParticles": 500 },
  "emission": { "rateOverTime": 60 },
  "shape": { "shapeType": "Cone", "angle": 30, "radius": 0.5, "rotation": [-90, 0, 0] },
  "noise": { "enabled": true, "strength": 1 })";

TEST_F(Particles, TheSameSeedGivesTheSamePixels) {
    auto run = [&](uint32_t seed) {
        Engine::reset();
        // Seeded before the scene loads, so numbers drawn while loading or at the first step
        // already come from this seed.
        Random::seed(seed);
        load(kFountain);
        frames(45);
        return pixels();
    };
    // The second run also shows that nothing left over from the first changes the result; the
    // third shows that the seed matters, so the equality is not just one fixed picture twice.
    std::vector<Color32> first = run(3), again = run(3), other = run(4);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    size_t lit = 0;
    for (Color32 c : first) lit += c.r > 40;
    EXPECT_GT(lit, 200u) << "the fountain should show";
}

TEST_F(Particles, SpeedZeroOrBelowFreezesMotionAndEmission) {
    // A negative speed has to act like 0 rather than run the clock backwards.
    for (float speed : {0.0f, -160.0f}) {
        Engine::reset();
        ParticleSystem* ps = load(kFountain);
        frames(20);
        ps->main.simulationSpeed = speed;
        std::vector<Vec3> before;
        for (auto& p : ps->simulation().particles()) before.push_back(p.position);
        frames(30);
        std::vector<Vec3> after;
        for (auto& p : ps->simulation().particles()) after.push_back(p.position);
        // Comparing the whole vectors also compares their lengths: at normal speed, 30 frames
        // would add about 60 particles at 60 a second.
        EXPECT_EQ(before, after) << "speed " << speed;
        ps->main.simulationSpeed = 1;
        frames(1);
        // After 21 moving frames, 0.7 s, even the shortest life of 1 s is not over, so index 0 is
        // still the particle it was before the freeze.
        EXPECT_NE(ps->simulation().particles()[0].position, before[0]) << "moves again at speed 1";
    }
}

TEST_F(Particles, SpeedScalesTheClock) {
    // One particle, no shape, speed 1 and a life of 100 s: its z then measures elapsed simulation
    // time directly.
    ParticleSystem* ps =
        load(R"("main": { "startLifetime": 100, "startSpeed": 1, "simulationSpace": "World" },
        "emission": { "rateOverTime": 0, "bursts": [ { "count": 1 } ] }, "shape": { "enabled": false })");
    frames(1);
    // Measured from after the first frame, so the result does not hang on how far the particle
    // gets in the frame that emits it.
    float z0 = ps->simulation().particles()[0].position.z;
    ps->main.simulationSpeed = 3;
    frames(10);
    EXPECT_NEAR(ps->simulation().particles()[0].position.z - z0, 1.0f, 1e-3f) << "10 frames x 3 at 1 unit/s";
}

TEST_F(Particles, BurstsEmitTheirCount) {
    // In the second case 10 come at 0, 0.2 and 0.4 s, so 30 are out by 1 s. The last two list the
    // later burst first: after 10 frames, 0.33 s, just the 8 are due, and after 20, 0.67 s, the 5
    // due at 0.5 s have joined them.
    struct Case {
        const char* bursts;
        int frames;
        int want;
    } cases[] = {
        {R"([ { "time": 0, "count": 37 } ])", 1, 37},
        {R"([ { "time": 0, "count": 10, "cycles": 3, "interval": 0.2 } ])", 30, 30},
        {R"([ { "time": 0.5, "count": 5 }, { "time": 0, "count": 8 } ])", 10, 8},
        {R"([ { "time": 0.5, "count": 5 }, { "time": 0, "count": 8 } ])", 20, 13},
    };
    for (const Case& c : cases) {
        Engine::reset();
        // Lives of 100 s and no looping leave nothing to remove a particle or repeat a burst, so
        // the count is the number emitted.
        ParticleSystem* ps = load(std::string(R"("main": { "startLifetime": 100, "looping": false },
            "emission": { "rateOverTime": 0, "bursts": )") +
                                  c.bursts + "}");
        frames(c.frames);
        EXPECT_EQ(ps->particleCount(), c.want) << c.bursts << " after " << c.frames << " frames";
    }
}

TEST_F(Particles, LifetimesEnd) {
    ParticleSystem* ps = load(R"("main": { "duration": 0.2, "looping": false, "startLifetime": [0.5, 1] },
        "emission": { "rateOverTime": 0, "bursts": [ { "count": 50 } ] })");
    frames(1);
    EXPECT_EQ(ps->particleCount(), 50);
    frames(19);  // 0.63 s
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_LT(ps->particleCount(), 50) << "the shortest lives are over";
    frames(16);  // past 1 s
    EXPECT_EQ(ps->particleCount(), 0);
    // With looping off, both the 0.2 s duration and the last life are over, so the system has to
    // have stopped by itself.
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, TrailsFollowTheirParticles) {
    // The shape is disabled, so its rotation of 90 degrees must not turn the motion: the checks
    // below expect travel along +z. At speed 3 the particle moves 0.1 a frame, more than the
    // minimum vertex distance of 0.05, so each frame's move is long enough for a new point.
    ParticleSystem* ps = load(R"("main": { "startLifetime": 10, "startSpeed": 3, "simulationSpace": "World" },
        "emission": { "rateOverTime": 0, "bursts": [ { "count": 1 } ] },
        "shape": { "enabled": false, "rotation": [0, 90, 0] },
        "trails": { "enabled": true, "lifetime": 0.05, "minVertexDistance": 0.05 })");
    frames(15);
    const SimParticle& p = ps->simulation().particles()[0];
    auto trail = ps->simulation().trail(p);
    ASSERT_GE(trail.size(), 5u);
    // Behind the particle, newest first, and no older than 5% of its 10 s life.
    EXPECT_LE(trail[0].position.z, p.position.z);
    for (size_t i = 1; i < trail.size(); ++i) EXPECT_LT(trail[i].position.z, trail[i - 1].position.z);
    // A point's age is the particle's age when it was laid, so the difference is how long ago that
    // was.
    EXPECT_LE(p.age - trail.back().age, 0.5f + 1e-4f);
    ps->trails.enabled = false;
    // One frame with trails off lets the step see the change; switching off and on between two
    // frames would go unnoticed.
    frames(1);
    ps->trails.enabled = true;
    frames(1);
    EXPECT_GE(ps->simulation().trail(ps->simulation().particles()[0]).size(), 1u);
}

TEST_F(Particles, TrailsSwitchedOnLaterGrowFromThen) {
    // What a loudness reactor does: trails off while quiet, on when the music gets loud.
    ParticleSystem* ps = load(R"("main": { "startLifetime": 10, "startSpeed": 3, "simulationSpace": "World" },
        "emission": { "rateOverTime": 0, "bursts": [ { "count": 40 } ] },
        "trails": { "enabled": false, "lifetime": 0.05, "minVertexDistance": 0.05 })");
    frames(10);
    ps->trails.enabled = true;
    // The 40 come from one burst and share one age, so the first particle's age stands for them
    // all, and a trail point with a smaller age would date from before the switch.
    float switchedOn = ps->simulation().particles()[0].age;
    frames(10);
    ASSERT_EQ(ps->particleCount(), 40);
    for (const SimParticle& p : ps->simulation().particles()) {
        auto trail = ps->simulation().trail(p);
        ASSERT_GE(trail.size(), 5u);
        for (const TrailPoint& t : trail) EXPECT_GE(t.age, switchedOn);
    }
    std::vector<Color32> px = pixels();
    size_t lit = std::count_if(px.begin(), px.end(), [](Color32 c) { return c.r > 30; });
    EXPECT_GT(lit, 100u) << "particles and their trails show";
}

TEST_F(Particles, SpriteSheetShowsTheFrameOfTheParticlesAge) {
    // Two frames side by side, red then green; the frame follows the particle's age, for particles
    // stamped from kept steps (small) and for those drawn at their exact size (large).
    auto sheet = Texture::create(64, 32);
    std::vector<Color32> texels(64 * 32);
    // i % 64 is the column, so the left half of each row is red and the right half green.
    for (int i = 0; i < 64 * 32; ++i)
        texels[size_t(i)] = i % 64 < 32 ? Color32{255, 0, 0, 255} : Color32{0, 255, 0, 255};
    sheet->setPixels32(texels);
    auto png = sheet->encodeToPng();
    std::ofstream((dir / "sheet.png").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    for (float size : {1.0f, 3.5f}) {
        Engine::reset();
        load(std::string(R"("main": { "startLifetime": 2, "startSpeed": 0, "startSize": )") +
             std::to_string(size) +
             R"(, "looping": false }, "emission": { "rateOverTime": 0, "bursts": [ { "count": 1 } ] },
            "shape": { "enabled": false },
            "textureSheetAnimation": { "enabled": true, "numTilesX": 2, "numTilesY": 1 },
            "renderer": { "sprite": ")" +
             (dir / "sheet.png").string() + R"(" })");
        Vec2 c = screenOf({0, 0, 0});
        // Age over life picks the tile: 0.5 / 2 = 0.25 falls in the first half, and 30 frames
        // later 1.5 / 2 = 0.75 falls in the second.
        frames(15);  // 0.5 s of 2: the first frame
        Color32 early = at(pixels(), int(c.x), int(c.y));
        frames(30);  // 1.5 s: the second
        Color32 late = at(pixels(), int(c.x), int(c.y));
        EXPECT_GT(early.r, 200) << "size " << size;
        EXPECT_LT(early.g, 40) << "size " << size;
        EXPECT_GT(late.g, 200) << "size " << size;
        EXPECT_LT(late.r, 40) << "size " << size;
    }
}

TEST_F(Particles, SoftSpotsAreRoundAndFadeOutward) {
    load(R"("main": { "startLifetime": 10, "startSpeed": 0, "startSize": 4 },
        "emission": { "rateOverTime": 0, "bursts": [ { "count": 1 } ] }, "shape": { "enabled": false })");
    frames(2);
    std::vector<Color32> px = pixels();
    Vec2 c = screenOf({0, 0, 0});
    // Size 4 means a radius of 2 units, turned into pixels at the spot's depth of 10.
    float r = 2 * camera->view(180, 320).pixelsPerUnitAt(10);
    auto lum = [&](float dx, float dy) { return int(at(px, int(c.x + dx), int(c.y + dy)).r); };
    EXPECT_GT(lum(0, 0), 240);
    EXPECT_GT(lum(0, 0), lum(0.5f * r, 0));
    EXPECT_GT(lum(0.5f * r, 0), lum(0.85f * r, 0));
    EXPECT_LT(lum(1.05f * r, 0), 3) << "nothing past the rim";
    for (float k : {0.3f, 0.6f, 0.8f}) {
        // Points equally far out sideways and up or down must match; the tolerance leaves room for
        // cutting positions to whole pixels.
        EXPECT_NEAR(lum(k * r, 0), lum(0, k * r), 6) << "round at " << k;
        EXPECT_NEAR(lum(-k * r, 0), lum(0, -k * r), 6) << "round at " << k;
    }
}

TEST_F(Particles, BlendModesAlphaCoversAdditiveAddsLight) {
    // A red spot under a green one at the same place: alpha blending shows green, additive yellow.
    for (const char* blend : {"Alpha", "Additive"}) {
        Engine::reset();
        // The gradient keys at 0.49 and 0.5 make a hard step within the 1 s duration: the burst at
        // 0 is red, the one at 0.6 s green.
        load(std::string(R"("main": { "startLifetime": 10, "startSpeed": 0, "startSize": 3,
                "startColor": { "gradient": [[0, "#ff0000"], [0.49, "#ff0000"], [0.5, "#00ff00"], [1, "#00ff00"]] },
                "duration": 1 },
            "emission": { "rateOverTime": 0, "bursts": [ { "time": 0, "count": 1 }, { "time": 0.6, "count": 1 } ] },
            "shape": { "enabled": false }, "renderer": { "blendMode": ")") +
             blend + R"(" })");
        // 25 frames are 0.83 s: the second burst is out and the 1 s duration has not begun again,
        // so one spot of each colour is there.
        frames(25);
        Vec2 c = screenOf({0, 0, 0});
        Color32 mid = at(pixels(), int(c.x), int(c.y));
        EXPECT_GT(mid.g, 230) << blend;
        if (std::string(blend) == "Alpha")
            EXPECT_LT(mid.r, 20) << "the later spot covers";
        else
            EXPECT_GT(mid.r, 230) << "light adds up";
    }
}

TEST_F(Particles, AColouredPictureInAColourIsTheirProductOverOrAddedToWhatIsBehind) {
    // An orange picture in a half-transparent light green over a grey picture behind: each channel is the
    // picture's times the colour's, covering by the colour's alpha or adding; for particles stamped from
    // kept steps (small) and drawn at their exact size (large).
    auto picture = Texture::create(32, 32);
    picture->setPixels32(std::vector<Color32>(32 * 32, Color32{204, 102, 51, 255}));
    auto png = picture->encodeToPng();
    std::ofstream((dir / "orange.png").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    struct Case {
        const char* blend;
        float size;
        // Behind is 0.5 in each channel. Alpha keeps half of it: 0.2 + 0.25 = 0.45, or 115;
        // additive keeps it whole: 0.2 + 0.5 = 0.7, or 178. Blue starts from 0.05 and gives 76 and
        // 140.
        Color32 expected;
    };
    // tinted = (0.8, 0.4, 0.2) x (0.5, 1, 0.5) at alpha 0.5 = (0.2, 0.2, 0.05) premultiplied; behind: 0.5
    for (Case c :
         {Case{"Alpha", 1.0f, {115, 115, 76, 255}}, Case{"Alpha", 3.5f, {115, 115, 76, 255}},
          Case{"Additive", 1.0f, {178, 178, 140, 255}}, Case{"Additive", 3.5f, {178, 178, 140, 255}}}) {
        Engine::reset();
        // Written here because load has a black background, and over black both blends would give
        // the same 0.2, 0.2, 0.05; grey tells covering from adding.
        std::ofstream(dir / "ps.json")
            << R"({ "scene": "Ps", "objects": [
            { "name": "Cam", "position": [0, 0, -10], "components": [ { "type": "Camera", "clearColor": "#808080" } ] },
            { "name": "Ps", "components": [ { "type": "ParticleSystem",
              "main": { "startLifetime": 10, "startSpeed": 0, "startSize": )"
            << c.size << R"(, "startColor": "#80ff8080" },
              "emission": { "rateOverTime": 0, "bursts": [ { "count": 1 } ] }, "shape": { "enabled": false },
              "renderer": { "blendMode": ")"
            << c.blend << R"(", "sprite": ")" << (dir / "orange.png").string() << R"(" } } ] } ] })";
        Engine::instance().setSceneFolder(dir.string());
        camera = Engine::instance().loadSceneNow("Ps").roots()[0]->getComponent<Camera>();
        frames(2);
        Vec2 p = screenOf({0, 0, 0});
        Color32 got = at(pixels(), int(p.x), int(p.y));
        EXPECT_NEAR(got.r, c.expected.r, 3) << c.blend << " " << c.size;
        EXPECT_NEAR(got.g, c.expected.g, 3) << c.blend << " " << c.size;
        EXPECT_NEAR(got.b, c.expected.b, 3) << c.blend << " " << c.size;
        EXPECT_NEAR(got.a, 255, 1) << c.blend << " " << c.size;
    }
}

TEST_F(Particles, MaterialTintRecoloursEverySystemThatSharesItAtDrawTime) {
    ParticleSystem* ps =
        load(R"("main": { "startLifetime": 10, "startSpeed": 0, "startSize": 3 },
        "emission": { "rateOverTime": 0, "bursts": [ { "count": 1 } ] }, "shape": { "enabled": false })",
             R"(, { "name": "Second", "position": [2, 0, 0], "components": [ { "type": "ParticleSystem",
            "main": { "startLifetime": 10, "startSpeed": 0, "startSize": 3 },
            "emission": { "rateOverTime": 0, "bursts": [ { "count": 1 } ] }, "shape": { "enabled": false } } ] })");
    auto* second = Engine::instance().find("Second")->getComponent<ParticleSystem>();
    auto material = Material::create("shared tint");
    ps->renderer.material = material;
    second->renderer.material = material;
    frames(2);
    // The spots have radius 1.5 and centres 2 apart, so neither reaches the other's middle and
    // each pixel read shows one system.
    Vec2 a = screenOf({0, 0, 0}), b = screenOf({2, 0, 0});
    for (Color tint : {Color{1, 0, 0, 1}, Color{0, 0, 1, 1}, Color{1, 1, 0, 1}}) {
        // No frame runs between the change and the drawing, so a tint copied into the particles
        // when they were emitted or stepped would fail here.
        material->setColor("_TintColor", tint);
        std::vector<Color32> px = pixels();
        for (Vec2 p : {a, b}) {
            Color32 c = at(px, int(p.x), int(p.y));
            EXPECT_NEAR(c.r, tint.r * 255, 8);
            EXPECT_NEAR(c.g, tint.g * 255, 8);
            EXPECT_NEAR(c.b, tint.b * 255, 8);
        }
    }
}

TEST_F(Particles, WorldSpaceStaysWhenTheEmitterMovesLocalSpaceFollows) {
    for (const char* space : {"World", "Local"}) {
        Engine::reset();
        ParticleSystem* ps =
            load(std::string(R"("main": { "startLifetime": 10, "startSpeed": 0, "simulationSpace": ")") +
                 space + R"(" }, "emission": { "rateOverTime": 0, "bursts": [ { "count": 5 } ] })");
        frames(2);
        std::vector<Vec3> before;
        for (auto& p : ps->simulation().particles()) before.push_back(ps->worldPosition(p));
        ps->node().transform().setLocalPosition({3, 1, 0});
        frames(2);
        auto parts = ps->simulation().particles();
        ASSERT_EQ(parts.size(), before.size());
        // With start speed 0 the emitter's move is what can shift a particle: by nothing in world
        // space, by the full (3, 1, 0) in local space.
        Vec3 shift = std::string(space) == "World" ? Vec3{0, 0, 0} : Vec3{3, 1, 0};
        for (size_t i = 0; i < parts.size(); ++i) {
            Vec3 d = ps->worldPosition(parts[i]) - before[i] - shift;
            EXPECT_LT(d.length(), 1e-4f) << space << " particle " << i;
        }
    }
}

TEST_F(Particles, SubEmittersBurstWhereParticlesDie) {
    ParticleSystem* ps =
        load(R"("main": { "looping": false, "startLifetime": 0.5, "startSpeed": 0,
            "simulationSpace": "World" },
        "emission": { "rateOverTime": 0, "bursts": [ { "count": 4 } ] },
        "subEmitters": { "enabled": true, "death": "#sparks:ParticleSystem", "emitCount": 12 })",
             R"(, { "id": "sparks", "name": "Sparks", "components": [ { "type": "ParticleSystem",
            "main": { "startLifetime": 5, "simulationSpace": "World" }, "emission": { "rateOverTime": 0 } } ] })");
    auto* sparks = Engine::instance().find("Sparks")->getComponent<ParticleSystem>();
    // 10 frames are 0.33 s, short of the 0.5 s life; after 20 frames, 0.67 s, the four are dead.
    // Sparks emits nothing by itself, so 4 deaths x 12 give its 48.
    frames(10);
    EXPECT_EQ(sparks->particleCount(), 0);
    frames(10);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(sparks->particleCount(), 48);
}

// Systems with no sub-emitter step at once on the drawing's workers: on one worker or many, the same
// particles and pixels, each system its own (a shared generator or scratch would mix them).
TEST_F(Particles, SystemsSteppedTogetherGiveTheSamePixelsOnOneWorkerOrMany) {
    // Smoke repeats the fountain's modules and adds trails, so its particles would move just like
    // those of Ps if both systems drew the same sequence of numbers. Mist differs in shape, space,
    // speed, noise and blending.
    const std::string more = R"(, { "name": "Smoke", "components": [ { "type": "ParticleSystem", )" +
                             std::string(kFountain) +
                             R"(, "trails": { "enabled": true, "lifetime": 0.2 } } ] },
        { "name": "Mist", "position": [1, -2, 0], "components": [ { "type": "ParticleSystem",
            "main": { "startLifetime": [0.5, 3], "startSpeed": [0.5, 1], "startSize": [0.3, 0.6],
                      "startColor": ["#2266ff", "#88ddff"], "simulationSpace": "World", "simulationSpeed": 3 },
            "emission": { "rateOverTime": 200 }, "shape": { "shapeType": "Sphere", "radius": 2 },
            "noise": { "enabled": true, "strength": 2, "frequency": 2, "octaves": 3 },
            "renderer": { "blendMode": "Additive" } } ] })";
    struct Run {
        std::vector<Color32> pixels;
        std::vector<std::vector<Vec3>> positions;
    };
    auto run = [&](int workers) {
        Engine::reset();
        Random::seed(5);
        // The renderer is shared, so this setting outlasts the run and the test has to put it
        // back.
        SceneRenderer::shared().setThreadCount(workers);
        load(kFountain, more);
        frames(40);
        Run r;
        for (const char* name : {"Ps", "Smoke", "Mist"}) {
            auto& pos = r.positions.emplace_back();
            for (auto& p :
                 Engine::instance().find(name)->getComponent<ParticleSystem>()->simulation().particles())
                pos.push_back(p.position);
        }
        r.pixels = pixels();
        return r;
    };
    Run one = run(1), many = run(8);
    // Put back before the first ASSERT, which leaves the test at once when it fails.
    SceneRenderer::shared().setThreadCount(0);
    ASSERT_EQ(one.positions.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GT(one.positions[i].size(), 20u) << "system " << i;
        // Floats compared exactly, with no tolerance: a system has to do the same arithmetic in
        // the same order whichever worker steps it.
        EXPECT_EQ(one.positions[i], many.positions[i]) << "system " << i;
    }
    EXPECT_NE(one.positions[0], one.positions[1]) << "each system draws its own numbers";
    EXPECT_EQ(one.pixels, many.pixels);
}

// A death target steps after what its source emits when it comes after the source, and before when it
// comes first, as if each stepped in its own onLateFrame: the sparks of a death are one frame's step old
// at the end of that frame, or new.
TEST_F(Particles, ADeathTargetSeesItsSourcesDeathsInTheOrderOfTheScene) {
    const char* source = R"("main": { "looping": false, "startLifetime": 0.5, "startSpeed": 0,
            "simulationSpace": "World" },
        "emission": { "rateOverTime": 0, "bursts": [ { "count": 4 } ] },
        "subEmitters": { "enabled": true, "death": "#sparks:ParticleSystem", "emitCount": 3 })";
    const std::string sparks =
        R"({ "id": "sparks", "name": "Sparks", "components": [ { "type": "ParticleSystem",
            "main": { "startLifetime": 5, "simulationSpace": "World" }, "emission": { "rateOverTime": 0 } } ] })";
    struct Case {
        bool sparksFirst;
        float age;
    } cases[] = {{false, 1.0f / 30}, {true, 0}};
    for (const Case& c : cases) {
        Engine::reset();
        // Written here because load fixes the order of the objects and puts a camera first; this
        // scene has no camera and is not drawn.
        std::ofstream(dir / "order.json")
            << R"({ "scene": "Order", "objects": [ )" << (c.sparksFirst ? sparks + "," : "")
            << R"({ "name": "Source", "components": [ { "type": "ParticleSystem", )" << source << R"( } ] })"
            << (c.sparksFirst ? "" : "," + sparks) << " ] }";
        Engine::instance().setSceneFolder(dir.string());
        Engine::instance().loadSceneNow("Order");
        auto* s = Engine::instance().find("Sparks")->getComponent<ParticleSystem>();
        // Stops at the first frame that shows sparks, since one more would add 1/30 s to their
        // age. The deaths come near frame 15, and the limit of 30 ends the loop if there are none.
        for (int i = 0; i < 30 && s->particleCount() == 0; ++i) frames(1);
        // The four source particles share one birth and one life, so they die in the same frame: 4
        // x 3 = 12 sparks of one age.
        ASSERT_EQ(s->particleCount(), 12) << "sparks first: " << c.sparksFirst;
        for (const SimParticle& p : s->simulation().particles())
            EXPECT_NEAR(p.age, c.age, 1e-6f) << "sparks first: " << c.sparksFirst;
    }
}

TEST_F(Particles, SceneFilesSetEveryModuleAndRejectUnknownKeys) {
    ParticleSystem* ps =
        load(R"("main": { "simulationSpeed": 2.5, "startColor": "#ff0000", "maxParticles": 7 },
        "trails": { "enabled": true }, "renderer": { "blendMode": "Additive" }, "shape": { "shapeType": "Edge" },
        "textureSheetAnimation": { "enabled": true, "numTilesX": 4, "numTilesY": 2 })");
    EXPECT_FLOAT_EQ(ps->main.simulationSpeed, 2.5f);
    EXPECT_EQ(ps->main.startColor.evaluate(0), (Color{1, 0, 0, 1}));
    EXPECT_EQ(ps->main.maxParticles, 7);
    EXPECT_TRUE(ps->trails.enabled);
    EXPECT_EQ(ps->renderer.blendMode, BlendMode::Additive);
    EXPECT_EQ(ps->shape.shapeType, ShapeType::Edge);
    EXPECT_EQ(ps->textureSheetAnimation.numTilesX, 4);
    // 60 frames are 2 s, run 2.5 times faster, which gives the default emission time to reach the
    // limit of 7.
    frames(60);
    EXPECT_EQ(ps->particleCount(), 7) << "max particles holds";
    Engine::reset();
    try {
        // load has to throw here; if it returns, FAIL ends the test. The error's text must also
        // contain the misspelt key.
        load(R"("main": { "simulationSped": 2 })");
        FAIL() << "a misspelt key must not load";
    } catch (const SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("simulationSped"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace qelt::test
