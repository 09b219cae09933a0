/*
 * Finds the unit cell around a point, hashes its eight integer corners and blends them along x,
 * then y, then z. The scalar path runs through hash3, fade and lerp; with SSE2, valueNoise4
 * follows the same steps four lanes wide, and without it calls the scalar path four times. No
 * state is kept, so a result depends on the coordinates alone. A change to the arithmetic on one
 * path has to be made on the other, or the two stop agreeing to the bit.
 */
#include "platform/render/ValueNoise.h"

#include <cmath>
#include <cstdint>

#include "platform/engine/Math.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qelt {

namespace {

constexpr uint32_t kX = 374761393u, kY = 668265263u, kZ = 2147483647u, kMix = 1274126177u;
// Scales the 32-bit range 0..4294967295 to 0..2; subtracting 1 afterwards centres it on zero.
constexpr float kToUnit = 2.0f / 4294967295.0f;

float hash3(int x, int y, int z) {
    // Unsigned arithmetic lets the products wrap, and negative lattice coordinates convert by the
    // same modulo rule.
    uint32_t h = uint32_t(x) * kX + uint32_t(y) * kY + uint32_t(z) * kZ;
    h = (h ^ (h >> 13)) * kMix;
    return float(h ^ (h >> 16)) * kToUnit - 1.0f;
}

float fade(float t) {
    // The slope is zero at t = 0 and t = 1, so neighbouring cells join without a crease; t = 0.5
    // gives 0.125 * 4 = 0.5.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

#ifdef __SSE2__
// The low 32 bits of each lane's product (SSE2 multiplies only two lanes at once).
inline __m128i mul32(__m128i a, __m128i b) {
    __m128i even = _mm_mul_epu32(a, b), odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    // The low halves of the products sit in lanes 0 and 2; gathering and interleaving them
    // restores lane order 0, 1, 2, 3.
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Each step as hash3 takes it, so the values are the same to the bit.
inline __m128 hash4(__m128i x, __m128i y, __m128i z) {
    __m128i h =
        _mm_add_epi32(_mm_add_epi32(mul32(x, _mm_set1_epi32(int(kX))), mul32(y, _mm_set1_epi32(int(kY)))),
                      mul32(z, _mm_set1_epi32(int(kZ))));
    h = mul32(_mm_xor_si128(h, _mm_srli_epi32(h, 13)), _mm_set1_epi32(int(kMix)));
    h = _mm_xor_si128(h, _mm_srli_epi32(h, 16));
    // An unsigned 32-bit value as the nearest float: both halves are exact, so the sum is rounded once.
    __m128 high = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(h, 16)), _mm_set1_ps(65536.0f));
    __m128 value = _mm_add_ps(high, _mm_cvtepi32_ps(_mm_and_si128(h, _mm_set1_epi32(0xffff))));
    return _mm_sub_ps(_mm_mul_ps(value, _mm_set1_ps(kToUnit)), _mm_set1_ps(1.0f));
}

inline __m128 fade4(__m128 t) {
    __m128 cube = _mm_mul_ps(_mm_mul_ps(t, t), t);
    __m128 inner = _mm_sub_ps(_mm_mul_ps(t, _mm_set1_ps(6)), _mm_set1_ps(15));
    return _mm_mul_ps(cube, _mm_add_ps(_mm_mul_ps(t, inner), _mm_set1_ps(10)));
}

inline __m128 lerp4(__m128 a, __m128 b, __m128 t) {
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
}

// floor(v) as an integer, and v minus it.
inline __m128i floor4(__m128 v, __m128& fraction) {
    __m128i i = _mm_cvttps_epi32(v);
    // Truncation rounds negative values up: one less where that happened.
    i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), v)));
    // For v = -1.25, truncation gives -1, the mask adds -1 to make -2, and the fraction is 0.75.
    fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(i));
    return i;
}
#endif

}  // namespace

float valueNoise(float x, float y, float z) {
    int ix = int(std::floor(x)), iy = int(std::floor(y)), iz = int(std::floor(z));
    float fx = fade(x - float(ix)), fy = fade(y - float(iy)), fz = fade(z - float(iz));
    float c[2][2];
    for (int dz = 0; dz < 2; ++dz)
        for (int dy = 0; dy < 2; ++dy)
            c[dz][dy] = lerp(hash3(ix, iy + dy, iz + dz), hash3(ix + 1, iy + dy, iz + dz), fx);
    return lerp(lerp(c[0][0], c[0][1], fy), lerp(c[1][0], c[1][1], fy), fz);
}

void valueNoise4(const float x[4], const float y[4], const float z[4], float out[4]) {
#ifdef __SSE2__
    __m128 fx, fy, fz;
    __m128i ix = floor4(_mm_loadu_ps(x), fx), iy = floor4(_mm_loadu_ps(y), fy),
            iz = floor4(_mm_loadu_ps(z), fz);
    fx = fade4(fx), fy = fade4(fy), fz = fade4(fz);
    const __m128i one = _mm_set1_epi32(1);
    __m128 c[2][2];
    for (int dz = 0; dz < 2; ++dz)
        for (int dy = 0; dy < 2; ++dy) {
            __m128i y1 = _mm_add_epi32(iy, _mm_set1_epi32(dy)), z1 = _mm_add_epi32(iz, _mm_set1_epi32(dz));
            c[dz][dy] = lerp4(hash4(ix, y1, z1), hash4(_mm_add_epi32(ix, one), y1, z1), fx);
        }
    _mm_storeu_ps(out, lerp4(lerp4(c[0][0], c[0][1], fy), lerp4(c[1][0], c[1][1], fy), fz));
#else
    for (int i = 0; i < 4; ++i) out[i] = valueNoise(x[i], y[i], z[i]);
#endif
}

}  // namespace qelt
