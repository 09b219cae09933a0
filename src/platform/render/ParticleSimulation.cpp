/*
 * Runs the life of particles in small time steps: advance cuts a frame into steps, and each step
 * ages, kills and moves the particles, then emits new ones, then records trails. Call reset before
 * play, since reset also stops emission. All random choices draw from one generator, so the order
 * of the draws is part of the result for a given seed. Particle i owns the i-th block of trail
 * points, a rule that birth and death both keep. The deaths list covers one advance and must be
 * read before the next.
 */
#include "platform/render/ParticleSimulation.h"

#include <algorithm>
#include <cmath>

#include "platform/render/ValueNoise.h"

namespace qelt {

namespace {

constexpr float kGravity = 9.81f;
// Also the shortest cycle length: durations are raised to it, so dividing by the duration is never
// a division by zero.
constexpr float kMaxStep = 1.0f / 30.0f;
// Limits the work for one long frame. Past this the steps get longer instead: 1 s becomes 8 steps
// of 0.125 s.
constexpr int kMaxSteps = 8;

// Subtracting the transformed origin cancels the translation. Scale stays in, so a unit vector may
// come out with another length.
Vec3 direction(const Mat4& m, Vec3 v) {
    return m.transformPoint(v) - m.transformPoint({0, 0, 0});
}

}  // namespace

float ParticleSimulation::random() {
    // xorshift32: small, fast and the same on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 to
    // 16777215/16777216 and is never 1.
    return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSimulation::reset(uint32_t seed) {
    // A state of 0 would stay 0 through every shift and xor, so a zero seed is replaced.
    rng_ = seed ? seed : 0x9e3779b9u;
    playing_ = false;
    delayLeft_ = 0;
    time_ = 0;
    rateCarry_ = 0;
    noiseTime_ = 0;
    particles_.clear();
    deaths_.clear();
}

// Starts a new cycle but keeps living particles and the random state. Prewarming drops the delay
// and runs one whole cycle at once, about 150 steps for 5 s.
void ParticleSimulation::play(const ParticleSettings& s, const Mat4& emitter) {
    playing_ = true;
    time_ = 0;
    rateCarry_ = 0;
    delayLeft_ = std::max(0.0f, s.main.startDelay);
    if (s.main.looping && s.main.prewarm) {
        float duration = std::max(kMaxStep, s.main.duration);
        delayLeft_ = 0;
        for (float t = 0; t < duration; t += kMaxStep) step(s, kMaxStep, emitter);
    }
}

// Without clear only the emission ends, and living particles go on until their lifetime is over.
// Clearing removes them without recording deaths.
void ParticleSimulation::stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

void ParticleSimulation::advance(const ParticleSettings& s, float seconds, const Mat4& emitter) {
    deaths_.clear();
    // Written this way round so that NaN is turned away as well as zero and negative times.
    if (!(seconds > 0)) return;
    // 0.05 s is 1.5 times the longest step, so it becomes 2 steps of 0.025 s.
    int steps = std::clamp(int(std::ceil(seconds / kMaxStep)), 1, kMaxSteps);
    float h = seconds / float(steps);
    for (int i = 0; i < steps; ++i) step(s, h, emitter);
}

void ParticleSimulation::step(const ParticleSettings& s, float h, const Mat4& emitter) {
    // Moving comes before emission, so a newborn is neither aged nor moved until the next step,
    // and its first trail point is its birthplace.
    move(s, h, emitter);
    emitOverStep(s, h, emitter);
    if (s.trails.enabled) {
        // Trails may be switched on long after the particles were born (a reactor does it on loud
        // passages): every particle's slot of points must exist from then on.
        size_t need = std::max(particles_.capacity(), particles_.size()) * kTrailPoints;
        if (trails_.size() < need) trails_.resize(need);
        for (SimParticle& p : particles_) recordTrail(s, p);
    }
    noiseTime_ += h;
}

void ParticleSimulation::emitOverStep(const ParticleSettings& s, float h, const Mat4& emitter) {
    float left = h;
    if (delayLeft_ > 0) {
        // The delay may end inside a step: 0.01 s left of it in a 0.025 s step leaves 0.015 s for
        // emission.
        float d = std::min(delayLeft_, left);
        delayLeft_ -= d;
        left -= d;
    }
    float duration = std::max(kMaxStep, s.main.duration);
    while (left > 0 && playing_) {
        // Spans stop at the end of the cycle. With a duration of 5 and time_ at 4.99, a 0.025 s
        // step is split into 0.01 s of this cycle and 0.015 s of the next.
        float span = std::min(left, duration - time_);
        if (s.emission.enabled) {
            // The fraction of a particle is carried over: a rate of 100 over 0.025 s is 2.5, so 2
            // are emitted now and 3 next time. A negative rate counts as 0 and cannot eat into the
            // carry.
            rateCarry_ += std::max(0.0f, s.emission.rateOverTime.evaluate(time_ / duration, random())) * span;
            int n = int(rateCarry_);
            rateCarry_ -= float(n);
            emit(s, n, emitter);
            fireBursts(s, time_, time_ + span, emitter);
        }
        time_ += span;
        left -= span;
        if (time_ >= duration) {
            time_ = 0;
            if (!s.main.looping) playing_ = false;
        }
    }
}

// Fires the bursts with from <= t < to. The next span starts where this one ended, so a burst on
// the border fires once.
void ParticleSimulation::fireBursts(const ParticleSettings& s, float from, float to, const Mat4& emitter) {
    for (const Burst& b : s.emission.bursts) {
        float interval = std::max(1e-3f, b.interval);
        // First repeat not before from: with time 1, interval 0.5 and from 2.2, ceil(2.4) gives k
        // = 3, which is t = 2.5.
        int k = std::max(0, int(std::ceil((from - b.time) / interval)));
        for (;; ++k) {
            if (b.cycles > 0 && k >= b.cycles) break;
            float t = b.time + float(k) * interval;
            if (t >= to) break;
            // Rounding in k can land just before from, a time that belongs to the previous span.
            if (t < from) continue;
            if (b.probability < 1 && random() >= b.probability) continue;
            emit(s, int(std::lround(b.count.evaluate(0, random()))), emitter);
        }
    }
}

void ParticleSimulation::emit(const ParticleSettings& s, int count, const Mat4& emitter) {
    bool world = s.main.simulationSpace == SimulationSpace::World;
    // Particles over the limit are dropped, not saved for later.
    for (int i = 0; i < count && int(particles_.size()) < s.main.maxParticles; ++i) {
        Vec3 pos, dir;
        shapePoint(s.shape, pos, dir);
        if (world) {
            pos = emitter.transformPoint(pos);
            // Normalized so that the node's scale does not change the start speed.
            dir = normalized(direction(emitter, dir));
        }
        emitOne(s, pos, dir, nullptr);
    }
}

// The position must already be in this system's simulation space, as no emitter transform is
// applied. Works whether or not the system is playing. A null color means the system's own start
// colour.
void ParticleSimulation::emitAt(const ParticleSettings& s, Vec3 position, int count, const Color* color) {
    for (int i = 0; i < count && int(particles_.size()) < s.main.maxParticles; ++i) {
        // Every way: a sub-emitter bursts from a point.
        float z = random() * 2 - 1, a = random() * 2 * kPi, r = std::sqrt(std::max(0.0f, 1 - z * z));
        emitOne(s, position, {r * std::cos(a), r * std::sin(a), z}, color);
    }
}

void ParticleSimulation::emitOne(const ParticleSettings& s, Vec3 position, Vec3 dir, const Color* color) {
    // Reserves for the full limit at once, so later births below it do not reallocate.
    if (particles_.capacity() < size_t(s.main.maxParticles)) {
        particles_.reserve(size_t(std::max(0, s.main.maxParticles)));
        if (s.trails.enabled) trails_.resize(particles_.capacity() * kTrailPoints);
    }
    // Start curves are read at the cycle's progress, not at the particle's age, which is 0 here.
    float cycle = time_ / std::max(kMaxStep, s.main.duration);
    SimParticle& p = particles_.emplace_back();
    p.position = position;
    p.velocity = dir * s.main.startSpeed.evaluate(cycle, random());
    // Kept above zero because age is divided by it.
    p.lifetime = std::max(1e-3f, s.main.startLifetime.evaluate(cycle, random()));
    p.startSize = s.main.startSize.evaluate(cycle, random());
    p.rotation = s.main.startRotation.evaluate(cycle, random());
    p.startColor = color ? *color : s.main.startColor.evaluate(cycle, random());
    // One pick for the whole life, so a random mode over the lifetime follows a steady path
    // instead of jumping at each step.
    p.pick = random();
    p.startFrame = s.textureSheetAnimation.startFrame.evaluate(0, random());
    p.trailFirst = uint32_t(particles_.size() - 1) * kTrailPoints;
    p.trailCount = 0;
    if (s.trails.enabled && trails_.size() < size_t(p.trailFirst) + kTrailPoints)
        trails_.resize(size_t(p.trailFirst) + kTrailPoints);
}

void ParticleSimulation::shapePoint(const ShapeModule& shape, Vec3& pos, Vec3& dir) {
    if (!shape.enabled) {
        pos = {0, 0, 0};
        dir = {0, 0, 1};
        return;
    }
    float r = shape.radius;
    // Radius within [1 - thickness, 1] of the full radius, area- or volume-uniform.
    auto radial = [&](float power) {
        // Draws evenly between the powers of the two radii and takes the root, because area grows
        // with the square and volume with the cube of the radius. With thickness 0.5 and power 2,
        // inner is 0.25, and a draw of 0.5 gives sqrt(0.625), about 0.79.
        float inner = std::pow(clamp01(1 - shape.radiusThickness), power);
        return std::pow(lerp(inner, 1.0f, random()), 1.0f / power);
    };
    float arc = std::clamp(shape.arc, 0.0f, 360.0f) * kDegToRad;
    switch (shape.shapeType) {
        case ShapeType::Cone: {
            float a = random() * arc, k = radial(2);
            float c = std::cos(a), sn = std::sin(a);
            pos = {c * k * r, sn * k * r, 0};
            // Points further out lean further, up to the cone's angle at the rim.
            float lean = std::clamp(shape.angle, 0.0f, 90.0f) * kDegToRad * k;
            dir = {c * std::sin(lean), sn * std::sin(lean), std::cos(lean)};
            break;
        }
        case ShapeType::Sphere:
        case ShapeType::Hemisphere: {
            float z = random() * 2 - 1, a = random() * 2 * kPi;
            // Mirroring the lower half upwards keeps the spread even.
            if (shape.shapeType == ShapeType::Hemisphere) z = std::fabs(z);
            float ring = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {ring * std::cos(a), ring * std::sin(a), z};
            pos = dir * (radial(3) * r);
            break;
        }
        case ShapeType::Circle: {
            float a = random() * arc;
            dir = {std::cos(a), std::sin(a), 0};
            pos = dir * (radial(2) * r);
            break;
        }
        case ShapeType::Box:
            // A unit cube that the scale below stretches to the box's size.
            pos = {(random() - 0.5f), (random() - 0.5f), (random() - 0.5f)};
            dir = {0, 0, 1};
            break;
        case ShapeType::Edge:
            pos = {(random() * 2 - 1) * r, 0, 0};
            dir = {0, 1, 0};
            break;
    }
    if (shape.randomDirectionAmount > 0) {
        float z = random() * 2 - 1, a = random() * 2 * kPi, ring = std::sqrt(std::max(0.0f, 1 - z * z));
        Vec3 any{ring * std::cos(a), ring * std::sin(a), z};
        dir = normalized(dir + (any - dir) * clamp01(shape.randomDirectionAmount));
    }
    Quat q = Quat::fromEuler(shape.rotation);
    // The order is scale, rotation, offset. The direction is only rotated, so a stretched shape
    // does not bend it or change its length.
    pos = q.rotate(pos.scaled(shape.scale)) + shape.position;
    dir = q.rotate(dir);
}

void ParticleSimulation::move(const ParticleSettings& s, float h, const Mat4& emitter) {
    bool world = s.main.simulationSpace == SimulationSpace::World;
    Mat4 toSim = emitter.inverseAffine();
    Vec3 down{0, -kGravity, 0};
    // Gravity is turned into the node's space, so particles still fall along the world's -y when
    // the node is rotated.
    if (!world) down = direction(toSim, down);
    const auto& vol = s.velocityOverLifetime;
    const auto& noise = s.noise;
    // Deaths first, in the order the particles are kept; then each one left moves on its own.
    for (size_t i = 0; i < particles_.size();) {
        SimParticle& p = particles_[i];
        p.age += h;
        if (p.age >= p.lifetime) {
            deaths_.push_back({p.position, colorOf(s, p)});
            // The last particle now sits at i, so i stays put to have that one aged too.
            kill(i);
            continue;
        }
        ++i;
    }
    // Must follow the deaths: noise_ is matched to particles by index, and removal changes the
    // indices.
    if (noise.enabled) noiseAll(s);
    for (size_t i = 0; i < particles_.size(); ++i) {
        SimParticle& p = particles_[i];
        float t = p.age / p.lifetime;
        // Gravity builds up in the stored velocity. The velocity module and noise go only into v,
        // so they act for this step and do not accumulate.
        p.velocity = p.velocity + down * (s.main.gravityModifier.evaluate(t, p.pick) * h);
        Vec3 v = p.velocity;
        if (vol.enabled) {
            v = v * vol.speedModifier.evaluate(t, p.pick);
            Vec3 add{vol.x.evaluate(t, p.pick), vol.y.evaluate(t, p.pick), vol.z.evaluate(t, p.pick)};
            // Converted only if the module's space differs from the simulation's: local to world
            // through the emitter, world to local through its inverse.
            if (vol.space != s.main.simulationSpace) add = direction(world ? emitter : toSim, add);
            v = v + add;
        }
        if (noise.enabled) v = v + noise_[i] * (noise.strength.evaluate(t, p.pick) / noiseTotal_);
        p.position = p.position + v * h;
        if (s.rotationOverLifetime.enabled)
            p.rotation += s.rotationOverLifetime.angularVelocity.evaluate(t, p.pick) * h;
    }
}

// Each particle's noise (before its strength) at its place: the octaves' sum, four particles at a time,
// with the arithmetic of one at a time.
void ParticleSimulation::noiseAll(const ParticleSettings& s) {
    const auto& noise = s.noise;
    const float noiseT = float(noiseTime_) * noise.scrollSpeed;
    const int octaves = std::clamp(noise.octaves, 1, 4);
    const size_t count = particles_.size();
    // Zeroed first because the octaves are added on top.
    noise_.assign(count, Vec3{});
    noiseTotal_ = 0;
    float amp = 1;
    // The sum of the octave weights, 1.875 for four. move divides by it, so extra octaves add
    // detail without adding strength.
    for (int o = 0; o < octaves; ++o, amp *= 0.5f) noiseTotal_ += amp;
    for (size_t first = 0; first < count; first += 4) {
        Vec3 q[4];
        for (size_t k = 0; k < 4; ++k)  // lanes past the end repeat the last particle
            q[k] = particles_[std::min(first + k, count - 1)].position * noise.frequency;
        float freq = 1;
        amp = 1;
        for (int o = 0; o < octaves; ++o, amp *= 0.5f, freq *= 2) {
            float x[3][4], y[3][4], z[3][4], n[3][4];
            for (size_t k = 0; k < 4; ++k) {
                Vec3 f = q[k] * freq;
                x[0][k] = f.x, y[0][k] = f.y, z[0][k] = f.z + noiseT;
                // Each axis reads the same noise at a shifted place, as otherwise all three
                // components would be equal. Time slides the sample along z.
                x[1][k] = f.x + 31.4f, y[1][k] = f.y, z[1][k] = f.z - noiseT;
                x[2][k] = f.x, y[2][k] = f.y + 57.2f, z[2][k] = f.z + noiseT;
            }
            for (int axis = 0; axis < 3; ++axis) valueNoise4(x[axis], y[axis], z[axis], n[axis]);
            // The second test leaves out the repeated lanes: with 6 particles the second group
            // writes only 4 and 5.
            for (size_t k = 0; k < 4 && first + k < count; ++k)
                noise_[first + k] = noise_[first + k] + Vec3{n[0][k], n[1][k], n[2][k]} * amp;
        }
    }
}

void ParticleSimulation::recordTrail(const ParticleSettings& s, SimParticle& p) {
    TrailPoint* pts = trails_.data() + p.trailFirst;
    // Points older than the trail's lifetime fall off the end.
    float keep = s.trails.lifetime.evaluate(0, p.pick) * p.lifetime;
    while (p.trailCount > 0 && p.age - pts[p.trailCount - 1].age > keep) --p.trailCount;
    // Comes after the trimming, so the trail of a particle that hardly moves still shortens.
    if (p.trailCount > 0 && (p.position - pts[0].position).length() < s.trails.minVertexDistance) return;
    // Points are stored newest first. In a full block the shift overwrites the oldest. It copies
    // from the back because the ranges overlap.
    uint32_t n = std::min<uint32_t>(p.trailCount + 1, kTrailPoints);
    std::move_backward(pts, pts + n - 1, pts + n);
    pts[0] = {p.position, p.age};
    p.trailCount = n;
}

// Fills the gap with the last particle, so removal is quick but changes the order. The slot stays
// with the index and the points are copied into it, which leaves the freed last slot for the next
// birth.
void ParticleSimulation::kill(size_t index) {
    size_t last = particles_.size() - 1;
    if (index != last) {
        uint32_t slot = particles_[index].trailFirst;
        particles_[index] = particles_[last];
        if (particles_[index].trailCount > 0)
            std::copy_n(trails_.begin() + particles_[last].trailFirst, particles_[index].trailCount,
                        trails_.begin() + slot);
        particles_[index].trailFirst = slot;
    }
    particles_.pop_back();
}

Color ParticleSimulation::colorOf(const ParticleSettings& s, const SimParticle& p) const {
    if (!s.colorOverLifetime.enabled) return p.startColor;
    return p.startColor * s.colorOverLifetime.color.evaluate(p.age / p.lifetime, p.pick);
}

float ParticleSimulation::sizeOf(const ParticleSettings& s, const SimParticle& p) const {
    if (!s.sizeOverLifetime.enabled) return p.startSize;
    return p.startSize * s.sizeOverLifetime.size.evaluate(p.age / p.lifetime, p.pick);
}

Rect ParticleSimulation::frameOf(const ParticleSettings& s, const SimParticle& p) const {
    const auto& sheet = s.textureSheetAnimation;
    // The whole texture.
    if (!sheet.enabled) return {0, 0, 1, 1};
    int tx = std::max(1, sheet.numTilesX), ty = std::max(1, sheet.numTilesY), total = tx * ty;
    float progress =
        sheet.frameOverTime.evaluate(p.age / p.lifetime, p.pick) * float(std::max(1, sheet.cycleCount));
    int frame = int(std::floor(p.startFrame + progress * float(total)));
    // The second remainder brings negative frames into range: with 8 frames, -1 becomes 7.
    frame = ((frame % total) + total) % total;
    int col = frame % tx, row = frame / tx;
    // Rows count from the top but the rectangle's y from the bottom. On a 4 x 2 sheet frame 5 is
    // column 1, row 1, giving {0.25, 0, 0.25, 0.5}.
    return {float(col) / float(tx), 1.0f - float(row + 1) / float(ty), 1.0f / float(tx), 1.0f / float(ty)};
}

}  // namespace qelt
