#include "platform/render/raster/TintedPicture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qelt {

namespace {

// x * y / 255, rounded as pixman rounds.
inline uint32_t mul8(uint32_t x, uint32_t y) {
    uint32_t t = x * y + 0x80;
    return (t + (t >> 8)) >> 8;
}

// The source pixel `s` (premultiplied) over or added to `d`.
template <bool Additive>
inline uint32_t blend(uint32_t d, uint32_t s) {
    uint32_t out = 0, keep = 255 - (s >> 24);
    for (int i = 0; i < 32; i += 8) {
        uint32_t behind = (d >> i) & 255;
        if (!Additive) behind = mul8(behind, keep);
        out |= std::min(255u, ((s >> i) & 255) + behind) << i;
    }
    return out;
}

inline uint32_t tint(uint32_t p, uint32_t c) {
    uint32_t out = 0;
    for (int i = 0; i < 32; i += 8) out |= mul8((p >> i) & 255, (c >> i) & 255) << i;
    return out;
}

#ifdef __SSE2__
// Lanes of 16 bits holding 0..255.
inline __m128i mul8(__m128i x, __m128i y) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

// The source pixels `s` over or added to `d`, two to a register in 16-bit lanes; the sums are saturated
// when packed, as pixman's saturating add does.
template <bool Additive>
inline __m128i blend(__m128i d, __m128i s) {
    if (!Additive) {
        __m128i a =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        d = mul8(d, _mm_xor_si128(a, _mm_set1_epi16(0xff)));
    }
    return _mm_add_epi16(s, d);
}
#endif

template <bool Additive>
void stampRows(uint32_t* dest, int destStride, const uint32_t* src, int srcStride, int w, int h,
               uint32_t color) {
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
            __m128i lo = blend<Additive>(_mm_unpacklo_epi8(dd, zero), mul8(_mm_unpacklo_epi8(pp, zero), c16));
            __m128i hi = blend<Additive>(_mm_unpackhi_epi8(dd, zero), mul8(_mm_unpackhi_epi8(pp, zero), c16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < w; ++x)
            if (p[x]) d[x] = blend<Additive>(d[x], tint(p[x], color));
    }
}

// Where, along the rows, a picture coordinate p = a (x + 1/2) + b (y + 1/2) + c lies in [lo, hi): for row
// y, the pixels x in [ceil(from(y)), ceil(to(y))), each bound linear in y.
struct Bounds {
    bool constant = false;  // p does not change along a row: the whole row is in range or none of it
    double lo, hi, c, b;
    double from0 = 0, fromY = 0, to0 = 0, toY = 0;

    Bounds(double a, double b, double c, double lo, double hi) : lo(lo), hi(hi), c(c), b(b) {
        if (std::fabs(a) < 1e-12) {
            constant = true;
            return;
        }
        // a (x + 1/2) + b (y + 1/2) + c = bound  <=>  x = (bound - c - b / 2) / a - 1/2 - (b / a) y
        double l = (lo - c - b * 0.5) / a - 0.5, h = (hi - c - b * 0.5) / a - 0.5;
        if (a < 0) std::swap(l, h);
        from0 = l, to0 = h, fromY = toY = -b / a;
    }
    // Narrows [from, to) to row y.
    void narrow(int y, int& from, int& to) const {
        if (constant) {
            double p = b * (y + 0.5) + c;
            if (p < lo || p >= hi) to = from;
            return;
        }
        // Clamped first: far out of range is out of int's range too.
        double lowest = from, highest = to;
        from = std::max(from, int(std::ceil(std::clamp(from0 + fromY * y, lowest, highest))));
        to = std::min(to, int(std::ceil(std::clamp(to0 + toY * y, lowest, highest))));
    }
};

#ifdef __SSE2__
// The picture at (u, v) (16.16, the top-left of the four pixels read, in the bordered picture): four
// channels in 16-bit lanes. False outside the picture or where all four pixels are clear.
inline bool sample(const BorderedPicture& pic, int u, int v, __m128i& texel) {
    const __m128i zero = _mm_setzero_si128();
    int iu = u >> 16, iv = v >> 16;
    // Rounding at a span's ends may step just outside the picture, where nothing is drawn.
    if (unsigned(iu) > unsigned(pic.width) || unsigned(iv) > unsigned(pic.height)) return false;
    const uint32_t* top = pic.border + std::ptrdiff_t(iv) * pic.stride + iu;
    __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + pic.stride));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(t, b), zero)) == 0xffff) return false;
    // Down the column, then across in 32 bits: the weights are 7 bits and the result truncated, as pixman's.
    int wu = (u >> 9) & 127, wv = (v >> 9) & 127;
    __m128i col = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), _mm_set1_epi16(short(128 - wv))),
                                _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), _mm_set1_epi16(short(wv))));
    __m128i pairs = _mm_unpacklo_epi16(col, _mm_srli_si128(col, 8));
    __m128i across = _mm_madd_epi16(pairs, _mm_set1_epi32(wu << 16 | (128 - wu)));
    texel = _mm_packs_epi32(_mm_srli_epi32(across, 14), zero);
    return true;
}
#else
inline uint32_t sample(const BorderedPicture& pic, int u, int v) {
    int iu = u >> 16, iv = v >> 16;
    if (unsigned(iu) > unsigned(pic.width) || unsigned(iv) > unsigned(pic.height)) return 0;
    const uint32_t* top = pic.border + std::ptrdiff_t(iv) * pic.stride + iu;
    const uint32_t *bottom = top + pic.stride, tl = top[0], tr = top[1], bl = bottom[0], br = bottom[1];
    int wu = (u >> 9) & 127, wv = (v >> 9) & 127;
    uint32_t texel = 0;
    for (int i = 0; i < 32; i += 8) {
        uint32_t l = ((tl >> i) & 255) * (128 - wv) + ((bl >> i) & 255) * wv;
        uint32_t r = ((tr >> i) & 255) * (128 - wv) + ((br >> i) & 255) * wv;
        texel |= ((l * (128 - wu) + r * wu) >> 14) << i;
    }
    return texel;
}
#endif

template <bool Additive>
void transformedRows(PixelRect dest, int x0, int y0, int x1, int y1, BorderedPicture pic, Affine m,
                     uint32_t color) {
    constexpr double kOne = 1 << 16;
    // Sample positions in the bordered picture, less half a pixel: the top-left of the four read. Where all
    // four are clear nothing is drawn: outside [-1/2, size + 1/2) of the picture.
    const double u00 = m.x0 + 0.5, v00 = m.y0 + 0.5;
    const Bounds across(m.xx, m.xy, u00, 0, pic.width + 1), down(m.yx, m.yy, v00, 0, pic.height + 1);
    const int stepU = int(std::lround(m.xx * kOne)), stepV = int(std::lround(m.yx * kOne));
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
#endif
    for (int y = y0; y < y1; ++y) {
        int from = x0, to = x1;
        across.narrow(y, from, to);
        down.narrow(y, from, to);
        if (from >= to) continue;
        uint32_t* d = dest.data + std::ptrdiff_t(y) * dest.stride;
        double cx = from + 0.5, cy = y + 0.5;
        int u = int(std::lround((m.xx * cx + m.xy * cy + u00) * kOne));
        int v = int(std::lround((m.yx * cx + m.yy * cy + v00) * kOne));
#ifdef __SSE2__
        __m128i texel;
        for (int x = from; x < to; ++x, u += stepU, v += stepV) {
            if (!sample(pic, u, v, texel)) continue;
            __m128i behind = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(d[x])), zero);
            d[x] = uint32_t(
                _mm_cvtsi128_si32(_mm_packus_epi16(blend<Additive>(behind, mul8(texel, c16)), zero)));
        }
#else
        for (int x = from; x < to; ++x, u += stepU, v += stepV)
            if (uint32_t texel = sample(pic, u, v)) d[x] = blend<Additive>(d[x], tint(texel, color));
#endif
    }
}

}  // namespace

void stampTinted(PixelRect dest, const uint32_t* stamp, int w, int h, int stride, int dx, int dy,
                 uint32_t color, bool additive) {
    int x0 = std::max(0, dx), y0 = std::max(0, dy);
    int x1 = std::min(dest.width, dx + w), y1 = std::min(dest.height, dy + h);
    if (x1 <= x0 || y1 <= y0) return;
    uint32_t* d = dest.data + std::ptrdiff_t(y0) * dest.stride + x0;
    const uint32_t* s = stamp + std::ptrdiff_t(y0 - dy) * stride + (x0 - dx);
    if (additive)
        stampRows<true>(d, dest.stride, s, stride, x1 - x0, y1 - y0, color);
    else
        stampRows<false>(d, dest.stride, s, stride, x1 - x0, y1 - y0, color);
}

void tintInPlace(PixelRect dest, int x0, int y0, int x1, int y1, uint32_t color) {
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(x1, dest.width), y1 = std::min(y1, dest.height);
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
#endif
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = dest.data + std::ptrdiff_t(y) * dest.stride;
        int x = x0;
#ifdef __SSE2__
        for (; x + 4 <= x1; x += 4) {
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i lo = mul8(_mm_unpacklo_epi8(p, zero), c16), hi = mul8(_mm_unpackhi_epi8(p, zero), c16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < x1; ++x) row[x] = tint(row[x], color);
    }
}

void drawTransformed(PixelRect dest, int x0, int y0, int x1, int y1, BorderedPicture picture,
                     Affine toPicture, uint32_t color, bool additive) {
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(dest.width, x1), y1 = std::min(dest.height, y1);
    if (x1 <= x0 || y1 <= y0 || picture.width <= 0 || picture.height <= 0) return;
    if (additive)
        transformedRows<true>(dest, x0, y0, x1, y1, picture, toPicture, color);
    else
        transformedRows<false>(dest, x0, y0, x1, y1, picture, toPicture, color);
}

const BorderedCopy& BorderedCopies::of(const std::shared_ptr<Texture>& tex, uint64_t frame) {
    // One copy per address, so the bands find it by the pixels they are given.
    BorderedCopy* slot = nullptr;
    for (BorderedCopy& b : copies_) {
        if (b.data == tex->argb()) {
            slot = &b;
            break;
        }
        if (!slot && !b.data) slot = &b;
    }
    if (!slot) slot = &copies_.emplace_back();
    slot->lastUsed = frame;
    if (slot->data == tex->argb() && slot->version == tex->version() && slot->owner.lock() == tex)
        return *slot;
    slot->owner = tex;
    slot->data = tex->argb();
    slot->version = tex->version();
    slot->width = tex->width();
    slot->height = tex->height();
    const int rowLength = slot->width + 2, stride = tex->stride() / 4;
    slot->pixels.assign(size_t(rowLength) * (slot->height + 2), 0u);
    bool clear = true;
    for (int y = 0; y < slot->height; ++y) {
        const uint32_t* row = tex->argb() + size_t(y) * stride;
        std::copy_n(row, slot->width, slot->pixels.data() + size_t(y + 1) * rowLength + 1);
        if (y == 0 || y == slot->height - 1)
            clear = clear && std::all_of(row, row + slot->width, [](uint32_t p) { return p == 0; });
        else
            clear = clear && row[0] == 0 && row[slot->width - 1] == 0;
    }
    slot->clearEdges = clear;
    return *slot;
}

const BorderedCopy* BorderedCopies::find(const uint32_t* data) const {
    for (const BorderedCopy& b : copies_)
        if (b.data == data) return &b;
    return nullptr;
}

void BorderedCopies::endFrame(uint64_t frame, int cacheFrames) {
    for (BorderedCopy& b : copies_)
        if (b.data && frame - b.lastUsed > uint64_t(cacheFrames)) b = BorderedCopy{};
}

}  // namespace qelt
