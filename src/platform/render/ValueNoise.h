#pragma once
// Smooth value noise in 3D for the particles' noise module: hashed lattice values blended with a quintic
// fade, in -1..1 (within rounding). Four points at once give exactly the values of one at a time.
namespace qelt {

float valueNoise(float x, float y, float z);
// out[i] = valueNoise(x[i], y[i], z[i]) for i in 0..3.
void valueNoise4(const float x[4], const float y[4], const float z[4], float out[4]);

}  // namespace qelt
