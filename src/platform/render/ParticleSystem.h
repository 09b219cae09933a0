#pragma once
// A particle system on a node: emits, moves and draws camera-facing billboards, seeded and run on the
// engine's clock (deterministic on the fixed-step clock). Each module is one object field; keys left
// out keep their defaults (ParticleModules.h lists every key, its default and its unit). Values that
// vary take the forms of ParticleCurves.h: 5, [2, 6], {"curve": [[0, 1], [1, 0]]}, colours "#rrggbbaa",
// ["#ff0000", "#ffff00"] or {"gradient": [[0, "#fff"], [1, "#fff0"]]}.
//
// Setting one up in a scene file (a fire rising from the bottom of a portrait view):
//   { "name": "Fire", "position": [0, -4, 10], "rotation": [-90, 0, 0],
//     "components": [ { "type": "ParticleSystem",
//       "main": { "duration": 2, "startLifetime": [0.8, 1.4], "startSpeed": [2, 4], "startSize": [0.4, 0.9],
//                 "startColor": ["#ffd23fff", "#ff6a00ff"], "simulationSpace": "World", "maxParticles": 400
//                 },
//       "emission": { "rateOverTime": 120, "bursts": [ { "time": 0, "count": 30 } ] },
//       "shape": { "shapeType": "Cone", "angle": 12, "radius": 1.2 },
//       "colorOverLifetime": { "enabled": true, "color": { "gradient": [[0, "#ffffffff"], [1, "#ff000000"]] }
//       }, "sizeOverLifetime": { "enabled": true, "size": { "curve": [[0, 0.6], [0.3, 1], [1, 0.1]] } },
//       "noise": { "enabled": true, "strength": 0.8, "frequency": 0.6, "scrollSpeed": 0.5 },
//       "trails": { "enabled": false, "lifetime": 0.3, "widthOverTrail": { "curve": [[0, 1], [1, 0]] } },
//       "renderer": { "material": "fire", "sprite": "sprites/spark.svg", "blendMode": "Additive" } } ] }
// The cone shoots along the node's +z, so [-90, 0, 0] points it up (+y).
//
// What reactors read and write each frame (plain fields):
//   ps->main.simulationSpeed = m * 100;   // 0 freezes motion and emission; below 0 acts as 0
//   ps->main.startColor = MinMaxGradient::color(c);
//   ps->trails.enabled = true;
// A material shared by several systems (renderer.material) recolours all of them: its "_TintColor"
// (else "_Color") multiplies every particle at draw time.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/render/DisplayList.h"
#include "platform/render/ParticleModules.h"
#include "platform/render/ParticleSimulation.h"
#include "platform/render/Renderable.h"

namespace qelt {

class ParticleSystem : public Component, public Renderable, public ParticleSettings {
  public:
    // 0 with useAutoRandomSeed: a seed drawn from the engine's random generator when created (so a
    // seeded run repeats); otherwise this seed.
    uint32_t randomSeed = 0;
    bool useAutoRandomSeed = true;

    // Starts (or restarts) emitting from the beginning of a cycle.
    void Play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    // Removes every particle.
    void Clear();
    // Emits `count` particles from the shape at once.
    void Emit(int count);
    // Advances by `seconds` of system time as if that much time had passed (simulation speed applied).
    void Simulate(float seconds);
    bool isPlaying() const { return sim_.isPlaying(); }
    bool isEmitting() const { return sim_.isEmitting(); }
    int particleCount() const { return int(sim_.count()); }
    const ParticleSimulation& simulation() const { return sim_; }
    // World position of a particle (local-space systems follow their node).
    Vec3 worldPosition(const SimParticle& p) const;

    void onCreate() override;
    void onEnable() override;
    void onLateFrame() override;
    void renderForCamera(RenderContext& ctx) override;

  private:
    struct StepQueue;
    static StepQueue& stepQueue();
    // Steps every system queued by its onLateFrame this frame (the Render phase, before drawing).
    static void stepQueued();
    // A sub-emitter on death is set (another system).
    ParticleSystem* deathTarget() const;
    // The particles that died in the last step emit into the death target (`toWorld`: this node's
    // matrix then, `toTarget`: the inverse of the target's).
    void emitFromDeaths(const Mat4& toWorld, const Mat4& toTarget);
    Mat4 emitter() const;
    std::shared_ptr<Texture> spriteTexture() const;
    void addTrails(RenderContext& ctx, const Mat4& toWorld, float scale, Color tint, SortKey key);

    ParticleSimulation sim_;
    bool played_ = false;
    std::vector<Particle> drawn_;
    std::vector<uint32_t> order_;
    std::vector<float> depth_;
    std::vector<LinePoint> trailPoints_;
};

}  // namespace qelt
