#pragma once
// Inner-loop helpers of the picture effects: premultiplied ARGB32 pixels, fixed-point sampling.
// Coordinates passed as "fixed" are pixels times 256 (8 fractional bits).
#include <algorithm>
#include <cstdint>
#include <cstring>

// Each picture effect's row kernel is built for AVX2 and for the plain x86-64 baseline; the loader
// takes the one the CPU runs. The wide registers are what make these loops vectorize.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QELT_PIXEL_KERNEL [[gnu::target_clones("avx2", "default")]]
#else
#define QELT_PIXEL_KERNEL
#endif

namespace qelt::pixel {

constexpr int kFixed = 256;

inline uint32_t alpha(uint32_t p) {
    return p >> 24;
}
inline uint32_t red(uint32_t p) {
    return (p >> 16) & 255;
}
inline uint32_t green(uint32_t p) {
    return (p >> 8) & 255;
}
inline uint32_t blue(uint32_t p) {
    return p & 255;
}
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
// Rec. 601 luma of the (premultiplied) colour, 0..255.
inline uint32_t luma(uint32_t p) {
    return (red(p) * 77 + green(p) * 150 + blue(p) * 29) >> 8;
}
inline int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// a + (b - a) * t for all four channels at once; t in 0..256.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t t) {
    uint32_t u = 256 - t;
    uint32_t rb = ((a & 0x00ff00ffu) * u + (b & 0x00ff00ffu) * t) >> 8;
    uint32_t ag = (((a >> 8) & 0x00ff00ffu) * u + ((b >> 8) & 0x00ff00ffu) * t) >> 8;
    return (rb & 0x00ff00ffu) | ((ag & 0x00ff00ffu) << 8);
}
// Every channel times k / 256 (k in 0..256).
inline uint32_t scale(uint32_t p, uint32_t k) {
    uint32_t rb = ((p & 0x00ff00ffu) * k) >> 8;
    uint32_t ag = (((p >> 8) & 0x00ff00ffu) * k) >> 8;
    return (rb & 0x00ff00ffu) | ((ag & 0x00ff00ffu) << 8);
}
// Channel-wise sum, each colour channel held at or below the (raised) alpha so the pixel stays valid.
inline uint32_t addLight(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
    uint32_t a = alpha(p);
    uint32_t nr = std::min(255u, red(p) + r), ng = std::min(255u, green(p) + g),
             nb = std::min(255u, blue(p) + b);
    a = std::max({a, nr, ng, nb});
    return pack(a, nr, ng, nb);
}

// The four pixels a, b (row above) and c, d (row below) weighted by the fractions tx, ty (0..256).
inline uint32_t bilinear(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t tx, uint32_t ty) {
    uint32_t w11 = (tx * ty) >> 8, w10 = tx - w11, w01 = ty - w11, w00 = 256 - tx - ty + w11;
    constexpr uint32_t m = 0x00ff00ffu;
    // The weights add up to 256, so each 16-bit lane holds at most 255 x 256.
    uint32_t rb = ((a & m) * w00 + (b & m) * w10 + (c & m) * w01 + (d & m) * w11) >> 8;
    uint32_t ag =
        (((a >> 8) & m) * w00 + ((b >> 8) & m) * w10 + ((c >> 8) & m) * w01 + ((d >> 8) & m) * w11) >> 8;
    return (rb & m) | ((ag & m) << 8);
}

// Bilinear sample at fixed-point (fx, fy), held inside the picture (at most 1/256 pixel short of its
// right and bottom edges). Without a branch, so the compiler vectorizes the loops that call it;
// forced inline, since left to itself it calls it through the library's symbol table.
[[gnu::always_inline]] inline uint32_t sampleInside(const uint32_t* src, int width, int height, int fx,
                                                    int fy) {
    fx = clampInt(fx, 0, (width - 1) * kFixed - 1);
    fy = clampInt(fy, 0, (height - 1) * kFixed - 1);
    // One 32-bit index, and each row's two neighbours in one 64-bit read: half the loads to gather.
    const int i = (fy >> 8) * width + (fx >> 8);
    uint64_t top, bottom;
    std::memcpy(&top, src + i, sizeof top);
    std::memcpy(&bottom, src + i + width, sizeof bottom);
    return bilinear(uint32_t(top), uint32_t(top >> 32), uint32_t(bottom), uint32_t(bottom >> 32),
                    uint32_t(fx & 255), uint32_t(fy & 255));
}

}  // namespace qelt::pixel
