#pragma once
// The settings of a particle system, one struct per module, as a scene file writes them. Every module
// is an object field of the ParticleSystem component; keys left out keep the defaults below.
// Units: seconds, world units, degrees; t in curves is the particle's age / lifetime (0..1).
#include <array>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleCurves.h"
#include "platform/render/RenderFields.h"
#include "platform/render/Sprite.h"

namespace qelt {

class ParticleSystem;

// Local: particles move with the system's node. World: once emitted they stay where they are in the world.
enum class SimulationSpace : uint8_t { Local, World };

struct MainModule {
    float duration = 5;  // one emission cycle
    bool looping = true;
    bool prewarm = false;  // a looping system starts as if it had run one cycle already
    float startDelay = 0;
    MinMaxCurve startLifetime = MinMaxCurve::constant(5);
    MinMaxCurve startSpeed = MinMaxCurve::constant(5);
    MinMaxCurve startSize = MinMaxCurve::constant(1);
    MinMaxCurve startRotation = MinMaxCurve::constant(0);  // degrees
    MinMaxGradient startColor = MinMaxGradient::color(Color::white());
    MinMaxCurve gravityModifier = MinMaxCurve::constant(0);  // x 9.81 world units/s^2 downwards (-y)
    SimulationSpace simulationSpace = SimulationSpace::Local;
    // Multiplies the time step: 0 freezes motion and emission, 1 is normal, 2 twice as fast; below 0 acts
    // as 0.
    float simulationSpeed = 1;
    int maxParticles = 1000;
    bool playOnAwake = true;
};

struct Burst {
    float time = 0;  // seconds into the cycle
    MinMaxCurve count = MinMaxCurve::constant(30);
    int cycles = 1;  // 0: every interval for ever
    float interval = 0.01f;
    float probability = 1;
};

struct EmissionModule {
    bool enabled = true;
    MinMaxCurve rateOverTime = MinMaxCurve::constant(10);  // particles per second; t is the cycle's progress
    std::vector<Burst> bursts;
};

enum class ShapeType : uint8_t { Cone, Sphere, Hemisphere, Circle, Box, Edge };

// Where particles are born and which way they start: cone, sphere and hemisphere shoot along +z
// (outwards for the spheres), circle outwards in its xy plane, box along +z, edge (a line along x)
// along +y. position, rotation and scale place the shape on the node.
struct ShapeModule {
    bool enabled = true;
    ShapeType shapeType = ShapeType::Cone;
    float angle = 25;  // cone: how far from +z the edge of the cone leans
    float radius = 1;
    float radiusThickness = 1;  // 0: from the surface (rim) only, 1: from the whole volume
    float arc = 360;            // cone, circle: the part of the circle used
    Vec3 position{0, 0, 0};
    Vec3 rotation{0, 0, 0};           // degrees
    Vec3 scale{1, 1, 1};              // box: its size
    float randomDirectionAmount = 0;  // 0: the shape's direction, 1: any direction
};

struct VelocityOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve x, y, z;  // world units per second, added to the particle's own velocity
    SimulationSpace space = SimulationSpace::Local;
    MinMaxCurve speedModifier = MinMaxCurve::constant(1);  // multiplies the particle's own velocity
};

struct ColorOverLifetimeModule {
    bool enabled = false;
    MinMaxGradient color;  // multiplies the start colour
};

struct SizeOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve size = MinMaxCurve::constant(1);  // multiplies the start size
};

struct RotationOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve angularVelocity = MinMaxCurve::constant(45);  // degrees per second
};

// Smooth turbulence (smoke, embers): a velocity field that drifts over time.
struct NoiseModule {
    bool enabled = false;
    MinMaxCurve strength = MinMaxCurve::constant(1);  // world units per second
    float frequency = 0.5f;                           // field features per world unit
    float scrollSpeed = 0;                            // how fast the field changes, per second
    int octaves = 1;                                  // 1..4 layers of finer detail
};

// A ribbon drawn behind each particle through the places it has been.
struct TrailModule {
    bool enabled = false;
    MinMaxCurve lifetime = MinMaxCurve::constant(1);  // a point lasts this part of the particle's lifetime
    float minVertexDistance = 0.2f;                   // world units between recorded points
    MinMaxCurve widthOverTrail = MinMaxCurve::constant(1);  // x particle size; t 0 at the head, 1 at the tail
    MinMaxGradient colorOverTrail;                          // t 0 at the head, 1 at the tail
    bool inheritParticleColor = true;
};

// A sprite sheet of tilesX x tilesY frames, left to right, top to bottom.
struct TextureSheetAnimationModule {
    bool enabled = false;
    int numTilesX = 1, numTilesY = 1;
    MinMaxCurve frameOverTime{CurveMode::Curve, 0, 0, Curve{{{0, 0}, {1, 1}}}, {}, 1};  // 0..1 of the frames
    MinMaxCurve startFrame = MinMaxCurve::constant(0);                                  // frames
    int cycleCount = 1;
};

// When a particle dies the sub-system emits `emitCount` particles at its place (fireworks).
struct SubEmittersModule {
    bool enabled = false;
    Ref<ParticleSystem> death;
    int emitCount = 20;
    bool inheritColor = false;
};

enum class ParticleSortMode : uint8_t { None, Distance, OldestInFront, YoungestInFront };

// Camera-facing billboards: `sprite` (SVG or PNG) or else the material's texture, or else a soft round
// spot, tinted by the particle colour and the material's "_TintColor" (or "_Color").
struct ParticleRendererModule {
    bool enabled = true;
    std::shared_ptr<Material> material;
    std::shared_ptr<Sprite> sprite;
    BlendMode blendMode = BlendMode::Alpha;
    int sortingOrder = 0;
    ParticleSortMode sortMode = ParticleSortMode::None;
};

// Every module; the component adds its node, clock and drawing.
struct ParticleSettings {
    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    VelocityOverLifetimeModule velocityOverLifetime;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;
    RotationOverLifetimeModule rotationOverLifetime;
    NoiseModule noise;
    TrailModule trails;
    TextureSheetAnimationModule textureSheetAnimation;
    SubEmittersModule subEmitters;
    ParticleRendererModule renderer;
};

template <>
struct EnumNames<SimulationSpace> {
    static constexpr std::array<std::pair<const char*, SimulationSpace>, 2> values{
        {{"Local", SimulationSpace::Local}, {"World", SimulationSpace::World}}};
};
template <>
struct EnumNames<ShapeType> {
    static constexpr std::array<std::pair<const char*, ShapeType>, 6> values{
        {{"Cone", ShapeType::Cone},
         {"Sphere", ShapeType::Sphere},
         {"Hemisphere", ShapeType::Hemisphere},
         {"Circle", ShapeType::Circle},
         {"Box", ShapeType::Box},
         {"Edge", ShapeType::Edge}}};
};
template <>
struct EnumNames<ParticleSortMode> {
    static constexpr std::array<std::pair<const char*, ParticleSortMode>, 4> values{
        {{"None", ParticleSortMode::None},
         {"Distance", ParticleSortMode::Distance},
         {"OldestInFront", ParticleSortMode::OldestInFront},
         {"YoungestInFront", ParticleSortMode::YoungestInFront}}};
};

template <>
struct StructFields<MainModule> {
    using M = MainModule;
    static constexpr auto members = std::make_tuple(
        member("duration", &M::duration), member("looping", &M::looping), member("prewarm", &M::prewarm),
        member("startDelay", &M::startDelay), member("startLifetime", &M::startLifetime),
        member("startSpeed", &M::startSpeed), member("startSize", &M::startSize),
        member("startRotation", &M::startRotation), member("startColor", &M::startColor),
        member("gravityModifier", &M::gravityModifier), member("simulationSpace", &M::simulationSpace),
        member("simulationSpeed", &M::simulationSpeed), member("maxParticles", &M::maxParticles),
        member("playOnAwake", &M::playOnAwake));
};
template <>
struct StructFields<Burst> {
    static constexpr auto members = std::make_tuple(
        member("time", &Burst::time), member("count", &Burst::count), member("cycles", &Burst::cycles),
        member("interval", &Burst::interval), member("probability", &Burst::probability));
};
template <>
struct StructFields<EmissionModule> {
    using M = EmissionModule;
    static constexpr auto members =
        std::make_tuple(member("enabled", &M::enabled), member("rateOverTime", &M::rateOverTime),
                        member("bursts", &M::bursts));
};
template <>
struct StructFields<ShapeModule> {
    using M = ShapeModule;
    static constexpr auto members = std::make_tuple(
        member("enabled", &M::enabled), member("shapeType", &M::shapeType), member("angle", &M::angle),
        member("radius", &M::radius), member("radiusThickness", &M::radiusThickness), member("arc", &M::arc),
        member("position", &M::position), member("rotation", &M::rotation), member("scale", &M::scale),
        member("randomDirectionAmount", &M::randomDirectionAmount));
};
template <>
struct StructFields<VelocityOverLifetimeModule> {
    using M = VelocityOverLifetimeModule;
    static constexpr auto members = std::make_tuple(
        member("enabled", &M::enabled), member("x", &M::x), member("y", &M::y), member("z", &M::z),
        member("space", &M::space), member("speedModifier", &M::speedModifier));
};
template <>
struct StructFields<ColorOverLifetimeModule> {
    using M = ColorOverLifetimeModule;
    static constexpr auto members =
        std::make_tuple(member("enabled", &M::enabled), member("color", &M::color));
};
template <>
struct StructFields<SizeOverLifetimeModule> {
    using M = SizeOverLifetimeModule;
    static constexpr auto members = std::make_tuple(member("enabled", &M::enabled), member("size", &M::size));
};
template <>
struct StructFields<RotationOverLifetimeModule> {
    using M = RotationOverLifetimeModule;
    static constexpr auto members =
        std::make_tuple(member("enabled", &M::enabled), member("angularVelocity", &M::angularVelocity));
};
template <>
struct StructFields<NoiseModule> {
    using M = NoiseModule;
    static constexpr auto members = std::make_tuple(
        member("enabled", &M::enabled), member("strength", &M::strength), member("frequency", &M::frequency),
        member("scrollSpeed", &M::scrollSpeed), member("octaves", &M::octaves));
};
template <>
struct StructFields<TrailModule> {
    using M = TrailModule;
    static constexpr auto members = std::make_tuple(
        member("enabled", &M::enabled), member("lifetime", &M::lifetime),
        member("minVertexDistance", &M::minVertexDistance), member("widthOverTrail", &M::widthOverTrail),
        member("colorOverTrail", &M::colorOverTrail),
        member("inheritParticleColor", &M::inheritParticleColor));
};
template <>
struct StructFields<TextureSheetAnimationModule> {
    using M = TextureSheetAnimationModule;
    static constexpr auto members =
        std::make_tuple(member("enabled", &M::enabled), member("numTilesX", &M::numTilesX),
                        member("numTilesY", &M::numTilesY), member("frameOverTime", &M::frameOverTime),
                        member("startFrame", &M::startFrame), member("cycleCount", &M::cycleCount));
};
template <>
struct StructFields<SubEmittersModule> {
    using M = SubEmittersModule;
    static constexpr auto members =
        std::make_tuple(member("enabled", &M::enabled), member("death", &M::death),
                        member("emitCount", &M::emitCount), member("inheritColor", &M::inheritColor));
};
template <>
struct StructFields<ParticleRendererModule> {
    using M = ParticleRendererModule;
    static constexpr auto members =
        std::make_tuple(member("enabled", &M::enabled), member("material", &M::material),
                        member("sprite", &M::sprite), member("blendMode", &M::blendMode),
                        member("sortingOrder", &M::sortingOrder), member("sortMode", &M::sortMode));
};

}  // namespace qelt
