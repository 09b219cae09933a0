#pragma once
// The particle simulation behind a ParticleSystem, without its node: emission, motion and the
// per-particle state, advanced by whatever time step it is given. Seeded: the same seed, settings
// and steps give the same particles. Storage is kept between steps; a steady system allocates
// nothing per step.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/DisplayList.h"
#include "platform/render/ParticleModules.h"

namespace qelt {

struct SimParticle {
    Vec3 position, velocity;  // in the simulation space
    float age = 0, lifetime = 1;
    float startSize = 1, rotation = 0, angularVelocity = 0;
    Color startColor = Color::white();
    float pick = 0;        // the particle's own choice between the two ends of random curves
    float startFrame = 0;  // texture sheet
    uint32_t trailFirst = 0, trailCount = 0;
};

struct TrailPoint {
    Vec3 position;
    float age;  // the particle's age when the point was recorded
};

// Where a particle died and its colour, for sub-emitters.
struct ParticleDeath {
    Vec3 position;  // simulation space
    Color color;
};

class ParticleSimulation {
  public:
    static constexpr int kTrailPoints = 24;

    // Forget every particle and restart the clock with this seed.
    void reset(uint32_t seed);
    // Starts emitting from the beginning of a cycle (prewarms a looping system first).
    void play(const ParticleSettings& s, const Mat4& emitter);
    // Stops emitting; live particles carry on unless `clear`.
    void stop(bool clear);
    // Removes every particle; emission goes on as it was.
    void clear() { particles_.clear(); }
    bool isPlaying() const { return playing_ || !particles_.empty(); }
    bool isEmitting() const { return playing_; }

    // Advances by `seconds` of system time (the caller applies the simulation speed). `emitter` is the
    // node's world matrix: where world-space particles are born, and how gravity reaches local ones.
    void advance(const ParticleSettings& s, float seconds, const Mat4& emitter);
    // Emits `count` particles from the shape now.
    void emit(const ParticleSettings& s, int count, const Mat4& emitter);
    // Emits `count` particles at a point of the simulation space, optionally with a colour.
    void emitAt(const ParticleSettings& s, Vec3 position, int count, const Color* color);

    std::span<const SimParticle> particles() const { return particles_; }
    size_t count() const { return particles_.size(); }
    // Deaths during the last advance.
    std::span<const ParticleDeath> deaths() const { return deaths_; }
    // Seconds into the current cycle.
    float cycleTime() const { return time_; }
    std::span<const TrailPoint> trail(const SimParticle& p) const {
        return {trails_.data() + p.trailFirst, p.trailCount};
    }

    // Colour, size (before any world scale) and sheet frame of a particle as drawn now.
    Color colorOf(const ParticleSettings& s, const SimParticle& p) const;
    float sizeOf(const ParticleSettings& s, const SimParticle& p) const;
    Rect frameOf(const ParticleSettings& s, const SimParticle& p) const;

  private:
    float random();
    void emitOne(const ParticleSettings& s, Vec3 position, Vec3 direction, const Color* color);
    void shapePoint(const ShapeModule& shape, Vec3& position, Vec3& direction);
    void step(const ParticleSettings& s, float h, const Mat4& emitter);
    void emitOverStep(const ParticleSettings& s, float h, const Mat4& emitter);
    void fireBursts(const ParticleSettings& s, float from, float to, const Mat4& emitter);
    void move(const ParticleSettings& s, float h, const Mat4& emitter);
    void noiseAll(const ParticleSettings& s);
    void recordTrail(const ParticleSettings& s, SimParticle& p);
    void kill(size_t index);

    uint32_t rng_ = 1;
    bool playing_ = false;
    float delayLeft_ = 0;
    float time_ = 0;
    float rateCarry_ = 0;
    double noiseTime_ = 0;
    std::vector<SimParticle> particles_;
    std::vector<TrailPoint> trails_;  // kTrailPoints per slot, newest first
    std::vector<ParticleDeath> deaths_;
    // The noise module's pull on each particle this step (before its strength), and the octaves' weight.
    std::vector<Vec3> noise_;
    float noiseTotal_ = 1;
};

}  // namespace qelt
