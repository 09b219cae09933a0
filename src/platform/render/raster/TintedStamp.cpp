/*
 * Multiplies a stamp by a colour and composites the product onto the target in the same pass.
 * stampTinted clips, then picks the additive or the over version of rows, so the mode is settled
 * once and not per pixel. rows takes four pixels at a time where SSE2 exists and leaves the rest
 * of each row to onePixel; both routes must round alike, or a stamp's last columns would differ
 * from the others.
 */
#include "platform/render/raster/TintedStamp.h"

#include <algorithm>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qelt {

namespace {

// x * y / 255, rounded as pixman rounds.
inline uint32_t mul8(uint32_t x, uint32_t y) {
    // Both factors must be 0..255. Adding t >> 8 makes the shift divide by 255 instead of 256: 255
    // * 255 gives t = 65153, and (65153 + 254) >> 8 = 255.
    uint32_t t = x * y + 0x80;
    return (t + (t >> 8)) >> 8;
}

template <bool Additive>
inline uint32_t onePixel(uint32_t d, uint32_t p, const uint32_t c[4]) {
    uint32_t s[4], out = 0;
    // All products come first, since the over case needs the product's alpha, s[3], for every
    // channel.
    for (int i = 0; i < 4; ++i) s[i] = mul8((p >> (8 * i)) & 255, c[i]);
    for (int i = 0; i < 4; ++i) {
        uint32_t behind = (d >> (8 * i)) & 255;
        if (!Additive) behind = mul8(behind, 255 - s[3]);
        out |= std::min(255u, s[i] + behind) << (8 * i);
    }
    return out;
}

#ifdef __SSE2__
// Lanes of 16 bits holding 0..255.
inline __m128i mul8(__m128i x, __m128i y) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(0x80));
    // t * 257 >> 16 equals the scalar (t + (t >> 8)) >> 8; t is at most 65153, so it fits an
    // unsigned lane.
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

template <bool Additive>
inline __m128i twoPixels(__m128i d, __m128i s) {
    if (!Additive) {
        // Spreads each pixel's alpha over its four lanes; the xor with 0xff then gives 255 -
        // alpha.
        __m128i a =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        d = mul8(d, _mm_xor_si128(a, _mm_set1_epi16(0xff)));
    }
    return _mm_add_epi16(s, d);
}
#endif

template <bool Additive>
void rows(uint32_t* dest, int destStride, const uint32_t* src, int srcStride, int w, int h, uint32_t color) {
    const uint32_t c[4] = {color & 255, (color >> 8) & 255, (color >> 16) & 255, color >> 24};
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
#endif
    for (int y = 0; y < h; ++y) {
        uint32_t* d = dest + std::ptrdiff_t(y) * destStride;
        const uint32_t* p = src + std::ptrdiff_t(y) * srcStride;
        int x = 0;
#ifdef __SSE2__
        for (; x + 4 <= w; x += 4) {
            __m128i pp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
            // Stamps are mostly clear around their shape; clear pixels change nothing.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(pp, zero)) == 0xffff) continue;
            __m128i dd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            __m128i lo =
                twoPixels<Additive>(_mm_unpacklo_epi8(dd, zero), mul8(_mm_unpacklo_epi8(pp, zero), c16));
            __m128i hi =
                twoPixels<Additive>(_mm_unpackhi_epi8(dd, zero), mul8(_mm_unpackhi_epi8(pp, zero), c16));
            // Saturates each sum at 255, as pixman's saturating add does.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < w; ++x)
            if (p[x]) d[x] = onePixel<Additive>(d[x], p[x], c);
    }
}

}  // namespace

void stampTinted(PixelRect dest, const uint32_t* stamp, int w, int h, int stride, int dx, int dy,
                 uint32_t color, bool additive) {
    int x0 = std::max(0, dx), y0 = std::max(0, dy);
    int x1 = std::min(dest.width, dx + w), y1 = std::min(dest.height, dy + h);
    if (x1 <= x0 || y1 <= y0) return;
    uint32_t* d = dest.data + std::ptrdiff_t(y0) * dest.stride + x0;
    // Skips what was clipped off the left and bottom or top rows: with dx = -3, x0 is 0 and
    // reading starts at stamp column 3.
    const uint32_t* s = stamp + std::ptrdiff_t(y0 - dy) * stride + (x0 - dx);
    if (additive)
        rows<true>(d, dest.stride, s, stride, x1 - x0, y1 - y0, color);
    else
        rows<false>(d, dest.stride, s, stride, x1 - x0, y1 - y0, color);
}

}  // namespace qelt
