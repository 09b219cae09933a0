/*
 * Runs a node's particles by handing the component, which is itself the settings object, to its
 * own ParticleSimulation on every call. Each frame onLateFrame only queues the system with its
 * time step and matrices; stepQueued, a Render-phase hook, then advances the whole queue, which is
 * static and shared by all systems, and feeds deaths to sub-emitters. Afterwards renderForCamera
 * turns the simulation's state into world-space billboards and trail ribbons for the display list.
 * Play, Stop, Clear, Emit and Simulate bypass the queue and act at once.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/SvgCache.h"

namespace qelt {

// The strings are the keys a scene file uses for each module, so renaming one breaks the scenes
// that set it.
QELT_COMPONENT(ParticleSystem, t) {
    using P = ParticleSystem;
    t.field<MainModule>("main", &P::main);
    t.field<EmissionModule>("emission", &P::emission);
    t.field<ShapeModule>("shape", &P::shape);
    t.field<VelocityOverLifetimeModule>("velocityOverLifetime", &P::velocityOverLifetime);
    t.field<ColorOverLifetimeModule>("colorOverLifetime", &P::colorOverLifetime);
    t.field<SizeOverLifetimeModule>("sizeOverLifetime", &P::sizeOverLifetime);
    t.field<RotationOverLifetimeModule>("rotationOverLifetime", &P::rotationOverLifetime);
    t.field<NoiseModule>("noise", &P::noise);
    t.field<TrailModule>("trails", &P::trails);
    t.field<TextureSheetAnimationModule>("textureSheetAnimation", &P::textureSheetAnimation);
    t.field<SubEmittersModule>("subEmitters", &P::subEmitters);
    t.field<ParticleRendererModule>("renderer", &P::renderer);
    t.field("randomSeed", &P::randomSeed);
    t.field("useAutoRandomSeed", &P::useAutoRandomSeed);
    t.op("Play", &P::Play);
    t.op("Clear", &P::Clear);
}

namespace {

// Pixels along the longer side of a rasterised SVG sprite.
constexpr int kSpritePixels = 128;

// Mean scale of a world matrix, for sizes.
float meanScale(const Mat4& m) {
    // The first three columns are the node's axes in world space, so their lengths are its scale
    // per axis: a scale of (1, 2, 3) gives 2.
    Vec3 x{m.at(0, 0), m.at(1, 0), m.at(2, 0)}, y{m.at(0, 1), m.at(1, 1), m.at(2, 1)},
        z{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
    return (x.length() + y.length() + z.length()) / 3.0f;
}

}  // namespace

Mat4 ParticleSystem::emitter() const {
    return node().transform().worldMatrix();
}

Vec3 ParticleSystem::worldPosition(const SimParticle& p) const {
    return main.simulationSpace == SimulationSpace::World ? p.position : emitter().transformPoint(p.position);
}

void ParticleSystem::onCreate() {
    uint32_t seed = randomSeed;
    // With useAutoRandomSeed on, randomSeed is overridden whatever it holds.
    if (useAutoRandomSeed) seed = uint32_t(Random::rangeInt(1, INT_MAX));
    sim_.reset(seed);
}

void ParticleSystem::onEnable() {
    // played_ is never cleared, so disabling and enabling again resumes the system instead of
    // restarting it, and a Play() made before the first enable is not repeated here.
    if (!played_ && main.playOnAwake) Play();
}

void ParticleSystem::Play() {
    played_ = true;
    sim_.play(*this, emitter());
}

void ParticleSystem::Stop(bool clear) {
    sim_.stop(clear);
}

void ParticleSystem::Clear() {
    sim_.clear();
}

void ParticleSystem::Emit(int count) {
    sim_.emit(*this, count, emitter());
}

// A system that names itself counts as having no target, so emitFromDeaths never emits into the
// simulation whose deaths it is walking.
ParticleSystem* ParticleSystem::deathTarget() const {
    ParticleSystem* sub = subEmitters.enabled ? subEmitters.death.get() : nullptr;
    return sub == this ? nullptr : sub;
}

void ParticleSystem::Simulate(float seconds) {
    Mat4 toWorld = emitter();
    // A negative speed acts as 0; 0.5 seconds at speed 2 advances the simulation by 1. This must
    // precede emitFromDeaths, as deaths() covers the last advance only.
    sim_.advance(*this, seconds * std::max(0.0f, main.simulationSpeed), toWorld);
    if (ParticleSystem* sub = deathTarget()) emitFromDeaths(toWorld, sub->emitter().inverseAffine());
}

void ParticleSystem::emitFromDeaths(const Mat4& toWorld, const Mat4& toTarget) {
    ParticleSystem* sub = deathTarget();
    if (!sub || sim_.deaths().empty()) return;
    bool world = main.simulationSpace == SimulationSpace::World;
    bool subWorld = sub->main.simulationSpace == SimulationSpace::World;
    for (const ParticleDeath& d : sim_.deaths()) {
        // World space is the meeting point of the two systems: a local death goes out through the
        // source's matrix, then into a local target through the target's inverse. Either step
        // drops out when that side already simulates in world space.
        Vec3 w = world ? d.position : toWorld.transformPoint(d.position);
        Vec3 at = subWorld ? w : toTarget.transformPoint(w);
        sub->sim_.emitAt(*sub, at, subEmitters.emitCount, subEmitters.inheritColor ? &d.color : nullptr);
    }
}

// The frame's systems step together once every onLateFrame has run, each with the time and matrices of
// its own onLateFrame: the same particles as stepping each there. Systems apart from any sub-emitter
// touch nothing but their own particles, so they step on the drawing's worker threads at once; the
// others step here, in their onLateFrame order, since a death target must see what its source emits
// exactly as then.
struct ParticleSystem::StepQueue {
    // The time and matrices are values taken in onLateFrame, so a node moved later in the frame
    // doesn't alter its step. The system may be gone by then, so its Ref is tested before use.
    struct Entry {
        Ref<ParticleSystem> system;
        float seconds;
        Mat4 emitter, toTarget;
        bool apart;
    };
    std::vector<Entry> entries;
    // Indices into entries of those flagged apart, packed so that worker job k maps straight to
    // one system.
    std::vector<uint32_t> apart;
    FrameHook hook;
};

ParticleSystem::StepQueue& ParticleSystem::stepQueue() {
    static StepQueue q;
    return q;
}

void ParticleSystem::stepQueued() {
    StepQueue& q = stepQueue();
    // Being apart takes two passes: first, having no death target, then, below, not being the
    // target of another queued system. With A feeding B, A fails the first and B the second, so
    // both step on this thread.
    for (StepQueue::Entry& e : q.entries) e.apart = e.system.get() && !e.system->deathTarget();
    for (const StepQueue::Entry& e : q.entries)
        if (ParticleSystem* source = e.system.get())
            if (ParticleSystem* target = source->deathTarget())
                for (StepQueue::Entry& other : q.entries)
                    if (other.system == target) other.apart = false;
    q.apart.clear();
    for (uint32_t i = 0; i < q.entries.size(); ++i)
        if (q.entries[i].apart) q.apart.push_back(i);
    auto job = [&q](int k) {
        StepQueue::Entry& e = q.entries[q.apart[size_t(k)]];
        e.system->sim_.advance(*e.system, e.seconds, e.emitter);
    };
    SceneRenderer::shared().workers().run(int(q.apart.size()), job);
    // Runs in queue order, so a target queued after its source advances with the newly emitted
    // particles in it, and one queued before has already stepped.
    for (StepQueue::Entry& e : q.entries) {
        ParticleSystem* ps = e.system.get();
        if (e.apart || !ps) continue;
        Engine::guard(*ps, "onLateFrame", [&] {
            ps->sim_.advance(*ps, e.seconds, e.emitter);
            ps->emitFromDeaths(e.emitter, e.toTarget);
        });
    }
    q.entries.clear();
}

// After every frame step, so a speed a reactor wrote this frame already counts.
void ParticleSystem::onLateFrame() {
    StepQueue& q = stepQueue();
    if (!q.hook.active()) {
        // Installed again after an engine reset, which dropped the hook and the frame it was in.
        q.entries.clear();
        q.hook =
            Engine::instance().addFrameHook(FramePhase::Render, hook_order::kParticles, [] { stepQueued(); });
    }
    ParticleSystem* sub = deathTarget();
    // toTarget stays a default matrix without a death target, and the final false is a placeholder
    // that stepQueued overwrites.
    q.entries.push_back({Ref<ParticleSystem>(this),
                         Time::motionDeltaTime() * std::max(0.0f, main.simulationSpeed), emitter(),
                         sub ? sub->emitter().inverseAffine() : Mat4{}, false});
}

std::shared_ptr<Texture> ParticleSystem::spriteTexture() const {
    const Sprite* s = renderer.sprite.get();
    if (s && s->isSvg()) {
        // Keeps the sprite's proportions: a 200 x 100 rect gives 128 x 64 pixels, a 100 x 200 one
        // 64 x 128. The floor on the height avoids dividing by zero, and the sizes passed on are
        // at least 1.
        float aspect = s->rect.width / std::max(1e-6f, s->rect.height);
        int w = aspect >= 1 ? kSpritePixels : int(std::lround(kSpritePixels * aspect));
        int h = aspect >= 1 ? int(std::lround(kSpritePixels / aspect)) : kSpritePixels;
        return SvgCache::shared().raster(s->svgPath, std::max(1, w), std::max(1, h));
    }
    if (s && s->texture) return s->texture;
    return renderer.material ? renderer.material->mainTexture : nullptr;
}

void ParticleSystem::renderForCamera(RenderContext& ctx) {
    if (!ctx.camera || !renderer.enabled || sim_.count() == 0) return;
    Mat4 toWorld = emitter();
    bool local = main.simulationSpace == SimulationSpace::Local;
    float scale = meanScale(toWorld);
    Color tint = renderer.material ? renderer.material->tintColor() : Color::white();
    auto parts = sim_.particles();
    // Sorting moves indices, leaving the simulation's particles in place; the stable sorts keep
    // their order among equals.
    order_.resize(parts.size());
    std::iota(order_.begin(), order_.end(), 0u);
    switch (renderer.sortMode) {
        case ParticleSortMode::None:
            break;
        case ParticleSortMode::Distance:
            depth_.resize(parts.size());
            for (size_t i = 0; i < parts.size(); ++i)
                depth_[i] =
                    ctx.view.depthOf(local ? toWorld.transformPoint(parts[i].position) : parts[i].position);
            // Farthest first, so nearer particles are drawn over them.
            std::stable_sort(order_.begin(), order_.end(),
                             [&](uint32_t a, uint32_t b) { return depth_[a] > depth_[b]; });
            break;
        case ParticleSortMode::OldestInFront:
            // Ascending age puts the oldest last, hence on top.
            std::stable_sort(order_.begin(), order_.end(),
                             [&](uint32_t a, uint32_t b) { return parts[a].age < parts[b].age; });
            break;
        case ParticleSortMode::YoungestInFront:
            std::stable_sort(order_.begin(), order_.end(),
                             [&](uint32_t a, uint32_t b) { return parts[a].age > parts[b].age; });
            break;
    }
    drawn_.clear();
    for (uint32_t i : order_) {
        const SimParticle& p = parts[i];
        Particle& d = drawn_.emplace_back();
        d.position = local ? toWorld.transformPoint(p.position) : p.position;
        // The node's scale applies to sizes even in world space, where positions ignore the node.
        d.size = sim_.sizeOf(*this, p) * scale;
        d.color = sim_.colorOf(*this, p) * tint;
        d.rotation = p.rotation;
        d.uv = sim_.frameOf(*this, p);
    }
    // A NaN distance makes the rasterizer use the depth of the item's first point: drawn_[0] for
    // the billboards, the particle's current position for each ribbon.
    SortKey key{ctx.view.depth, renderer.sortingOrder, std::numeric_limits<float>::quiet_NaN()};
    if (trails.enabled) addTrails(ctx, toWorld, scale, tint, key);
    ctx.list.addParticles(DrawSpace::World, drawn_, spriteTexture(), key, renderer.blendMode);
}

// One ribbon per particle from where it is now back through its recorded points.
void ParticleSystem::addTrails(RenderContext& ctx, const Mat4& toWorld, float scale, Color tint,
                               SortKey key) {
    bool local = main.simulationSpace == SimulationSpace::Local;
    for (const SimParticle& p : sim_.particles()) {
        auto pts = sim_.trail(p);
        if (pts.empty()) continue;
        Color base = (trails.inheritParticleColor ? sim_.colorOf(*this, p) : Color::white()) * tint;
        float width = sim_.sizeOf(*this, p) * scale;
        trailPoints_.clear();
        size_t n = pts.size() + 1;
        for (size_t k = 0; k < n; ++k) {
            Vec3 at = k == 0 ? p.position : pts[k - 1].position;
            // n is at least 2 here, so the division is defined. Three recorded points give t = 0,
            // 1/3, 2/3 and 1, from the particle to its tail.
            float t = float(k) / float(n - 1);
            trailPoints_.push_back({local ? toWorld.transformPoint(at) : at,
                                    width * trails.widthOverTrail.evaluate(t, p.pick),
                                    base * trails.colorOverTrail.evaluate(t, p.pick)});
        }
        ctx.list.addLine(DrawSpace::World, trailPoints_, key, renderer.blendMode);
    }
}

}  // namespace qelt
