/*
 * Turns colours into premultiplied pixels, maps world and screen points to device pixels, and
 * hands each band its drawing surfaces. beginFrame caches the camera's inverse rotation and focal
 * length, so it must run after the camera is set and before toDevice projects world points;
 * quadAffine builds its matrix or triangle mesh on toDevice. Tinted drawing is a pair: beginTinted
 * clears part of the band's scratch surface for the caller to draw in, then endTinted colours that
 * part and composites it. Scratch surfaces and wrapped sources are kept in the band and reused.
 */
#include "platform/render/raster/RasterFrame.h"

#include <algorithm>
#include <cmath>

#include "platform/render/raster/TintedPicture.h"

namespace qelt {

uint8_t to8(float v) {
    // Called per particle: a plain add-and-truncate rather than lround's library call.
    return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f);
}

// Colour channels are multiplied by the clamped alpha before rounding: (1, 0.5, 0, 0.5) gives
// alpha 128, red 128, green 64 and blue 0, so 0x80804000.
uint32_t premultipliedArgb(Color c) {
    float a = clamp01(c.a);
    return (uint32_t(to8(a)) << 24) | (uint32_t(to8(c.r * a)) << 16) | (uint32_t(to8(c.g * a)) << 8) |
           to8(c.b * a);
}

// Judged after rounding to 8 bits, so 0.999 counts as white; alpha plays no part.
bool isWhite(Color c) {
    return to8(c.r) == 255 && to8(c.g) == 255 && to8(c.b) == 255;
}

void tintPixels(cairo_surface_t* surface, int x0, int y0, int x1, int y1, Color c) {
    // Cairo must finish pending drawing before the pixels are edited directly, and be told
    // afterwards that they changed. The stride is divided by 4 because Cairo counts bytes and the
    // tint counts pixels.
    cairo_surface_flush(surface);
    tintInPlace({reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
                 cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                 cairo_image_surface_get_stride(surface) / 4},
                x0, y0, x1, y1, premultipliedArgb(c));
    cairo_surface_mark_dirty(surface);
}

// The scratch covers the band alone, so its row 0 is the band's row y0. It is made on first use
// and kept.
void ensureScratch(Band& band) {
    if (band.scratch) return;
    band.scratch.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, band.width, band.y1 - band.y0));
    band.scratchCr.reset(cairo_create(band.scratch.get()));
    band.scratchPattern.reset(cairo_pattern_create_for_surface(band.scratch.get()));
    cairo_pattern_set_filter(band.scratchPattern.get(), CAIRO_FILTER_NEAREST);
}

// The rectangle is in band rows, with x1 and y1 exclusive. Returns nullptr when nothing of it lies
// in the band; endTinted must then be skipped, since it doesn't repeat that test and the scratch
// may not exist yet.
cairo_t* beginTinted(Band& band, int x0, int y0, int x1, int y1) {
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(band.width, x1), y1 = std::min(band.y1 - band.y0, y1);
    if (x1 <= x0 || y1 <= y0) return nullptr;
    ensureScratch(band);
    cairo_surface_flush(band.scratch.get());
    unsigned char* data = cairo_image_surface_get_data(band.scratch.get());
    int stride = cairo_image_surface_get_stride(band.scratch.get());
    // Only this rectangle is cleared. Pixels outside it may hold an earlier drawing, and no clip
    // is set, so the caller has to stay inside.
    for (int y = y0; y < y1; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(data + size_t(y) * stride) + x0, x1 - x0, 0u);
    cairo_surface_mark_dirty(band.scratch.get());
    cairo_t* cr = band.scratchCr.get();
    // The context is shared by successive uses, so the clip, matrix and operator left by the last
    // one are undone.
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    return cr;
}

// Takes the same rectangle as beginTinted and clamps it the same way, so the area tinted and
// composited is the area that was cleared.
void endTinted(Band& band, cairo_t* target, int x0, int y0, int x1, int y1, Color tint) {
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(band.width, x1), y1 = std::min(band.y1 - band.y0, y1);
    tintPixels(band.scratch.get(), x0, y0, x1, y1, tint);
    cairo_save(target);
    // The scratch lines up with the target pixel for pixel, so the caller's transform is set
    // aside; its clip still applies.
    cairo_identity_matrix(target);
    cairo_set_source_surface(target, band.scratch.get(), 0, 0);
    cairo_rectangle(target, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(target);
    cairo_restore(target);
}

// Shares an item's area among the row units it crosses. If units were 16 rows high, rows 10 to 40
// at 5 pixels across would add 30, 80 and 40 to the first three.
void RasterFrame::addCost(float top, float bottom, float across) {
    // Written as negated comparisons so that NaN is turned away too.
    if (!(across > 0) || !(bottom > top)) return;
    const float rows = float(kUnitRows);
    const int u0 = std::max(0, int(std::max(top, 0.0f) / rows));
    const int u1 = std::min(unitCount - 1, int(std::min(bottom, float(targetHeight)) / rows));
    for (int u = u0; u <= u1; ++u) {
        float held = std::min(bottom, float(u + 1) * rows) - std::max(top, float(u) * rows);
        // A bottom edge exactly on a unit boundary reaches the next unit with zero rows, which
        // adds nothing.
        if (held > 0) unitCost[size_t(u)] += held * across;
    }
}

void RasterFrame::beginFrame() {
    toCamera_ = camera.rotation.inverse();
    focal_ = camera.pixelsPerUnitAt(1);
}

// Device y runs down while screen and camera y run up, hence the flips. With an 800x600 camera and
// target and a focal length of 1000, a camera-space point (1, 2, 10) lands at x 500, y 100. A
// point nearer than the near plane still gets coordinates but returns false.
bool RasterFrame::toDevice(Vec3 p, DrawSpace space, float& x, float& y, float& z) const {
    if (space == DrawSpace::Screen) {
        x = p.x;
        y = float(targetHeight) - p.y;
        z = 1;
        return true;
    }
    if (!world) return false;
    Vec3 c = toCamera_.rotate(p - camera.position);
    Vec3 s{camera.pixelWidth * 0.5f, camera.pixelHeight * 0.5f, c.z};
    // Near zero depth the division would blow up, so the point stays at the view's centre.
    if (std::fabs(c.z) >= 1e-6f) s = {s.x + c.x * focal_ / c.z, s.y + c.y * focal_ / c.z, c.z};
    x = s.x;
    y = float(targetHeight) - s.y;
    z = s.z;
    return s.z >= camera.nearClip;
}

namespace {

// The affine taking three layout points to three device points.
bool affineFrom3(const float lx[3], const float ly[3], const float dx[3], const float dy[3],
                 cairo_matrix_t& m) {
    double e1x = lx[1] - lx[0], e1y = ly[1] - ly[0], e2x = lx[2] - lx[0], e2y = ly[2] - ly[0];
    double det = e1x * e2y - e2x * e1y;
    // The determinant is twice the triangle's signed area; a collapsed triangle has no inverse.
    if (std::fabs(det) < 1e-12) return false;
    double f1x = dx[1] - dx[0], f1y = dy[1] - dy[0], f2x = dx[2] - dx[0], f2y = dy[2] - dy[0];
    // [f1 f2] * inverse([e1 e2])
    double ixx = e2y / det, ixy = -e2x / det, iyx = -e1y / det, iyy = e1x / det;
    m.xx = f1x * ixx + f2x * iyx;
    m.xy = f1x * ixy + f2x * iyy;
    m.yx = f1y * ixx + f2y * iyx;
    m.yy = f1y * ixy + f2y * iyy;
    // The linear part came from edges alone; the offset pins the first point to its device
    // position.
    m.x0 = dx[0] - (m.xx * lx[0] + m.xy * ly[0]);
    m.y0 = dy[0] - (m.yx * lx[0] + m.yy * ly[0]);
    return true;
}

}  // namespace

// One affine is exact for any plane facing the camera; a plane seen at a slant gets a triangle mesh so
// perspective foreshortening is followed.
bool RasterFrame::quadAffine(const Quad& quad, float w, float h, Prepared& p) {
    float x[4], y[4], z;
    // One corner that can't be projected rejects the whole quad before p is written.
    for (int i = 0; i < 4; ++i)
        if (!toDevice(quad.corner(i), quad.space, x[i], y[i], z)) return false;
    if (w <= 0 || h <= 0) return false;
    // Corner 1 is the top-left; corner 2 the top-right; corner 0 the bottom-left.
    cairo_matrix_init(&p.affine, (x[2] - x[1]) / w, (y[2] - y[1]) / w, (x[0] - x[1]) / h, (y[0] - y[1]) / h,
                      x[1], y[1]);
    p.minX = std::min({x[0], x[1], x[2], x[3]});
    p.maxX = std::max({x[0], x[1], x[2], x[3]});
    p.minY = std::min({y[0], y[1], y[2], y[3]});
    p.maxY = std::max({y[0], y[1], y[2], y[3]});
    for (int i = 0; i < 4; ++i) {
        p.devX[i] = x[i];
        p.devY[i] = y[i];
    }
    // Zero means the single affine is to be used.
    p.triCount = 0;
    // How far the real fourth corner is from where the single affine puts it.
    float err = std::hypot(x[3] - (x[0] + x[2] - x[1]), y[3] - (y[0] + y[2] - y[1]));
    if (quad.space != DrawSpace::World || err < 0.25f) return true;
    // The affine's error within a cell shrinks roughly with the square of the cell's side, so the
    // square root sets the divisions: an error of 10 pixels gives 4 per side, 200 is capped at 12.
    int n = std::clamp(int(std::ceil(std::sqrt(err))), 2, 12);
    Vec3 tl = quad.corner(1), tr = quad.corner(2), bl = quad.corner(0), br = quad.corner(3);
    // Interpolates in world space, s rightwards and t downwards; projecting each grid point
    // afterwards is what brings in the perspective.
    auto worldAt = [&](float s, float t) {
        Vec3 top = tl + (tr - tl) * s, bottom = bl + (br - bl) * s;
        return top + (bottom - top) * t;
    };
    // The mesh is a contiguous run in the shared list, kept as an index and count because growing
    // the list can move its elements.
    p.triFirst = uint32_t(tris.size());
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float s0 = float(i) / n, s1 = float(i + 1) / n, t0 = float(j) / n, t1 = float(j + 1) / n;
            float gx[4], gy[4], gz;
            Vec2 lay[4] = {{s0 * w, t0 * h}, {s1 * w, t0 * h}, {s1 * w, t1 * h}, {s0 * w, t1 * h}};
            Vec3 wp[4] = {worldAt(s0, t0), worldAt(s1, t0), worldAt(s1, t1), worldAt(s0, t1)};
            bool ok = true;
            for (int k = 0; k < 4; ++k) ok = ok && toDevice(wp[k], DrawSpace::World, gx[k], gy[k], gz);
            if (!ok) continue;
            for (int half = 0; half < 2; ++half) {
                // Both halves share the diagonal from the cell's top-right to its bottom-left.
                static constexpr int kIdx[2][3] = {{0, 1, 3}, {1, 2, 3}};
                Tri t;
                float dx[3], dy[3];
                for (int k = 0; k < 3; ++k) {
                    t.lx[k] = lay[kIdx[half][k]].x;
                    t.ly[k] = lay[kIdx[half][k]].y;
                    dx[k] = gx[kIdx[half][k]];
                    dy[k] = gy[kIdx[half][k]];
                }
                if (!affineFrom3(t.lx, t.ly, dx, dy, t.m)) continue;
                t.minY = std::min({dy[0], dy[1], dy[2]});
                t.maxY = std::max({dy[0], dy[1], dy[2]});
                tris.push_back(t);
            }
        }
    p.triCount = uint32_t(tris.size()) - p.triFirst;
    return true;
}

// Finds or makes this band's Cairo wrapper for the source's pixels, keyed by their address. The
// wrapper borrows the pixels, so they must outlive its use.
BandSource& RasterFrame::bandSource(Band& band, const Source& s) const {
    BandSource* found = nullptr;
    BandSource* free = nullptr;
    for (BandSource& b : band.sources) {
        if (b.data == s.data) {
            found = &b;
            break;
        }
        if (!free && !b.data) free = &b;
    }
    if (!found) {
        found = free ? free : &band.sources.emplace_back();
        found->data = s.data;
        // Dropping a reused slot's surface forces the rebuild below, even if the new picture has
        // the same size.
        found->surface.reset();
    }
    BandSource& bs = *found;
    if (!bs.surface || bs.width != s.width || bs.height != s.height || bs.stride != s.stride) {
        bs.pattern.reset();
        bs.image.reset();
        bs.surface.reset(cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(s.data)), CAIRO_FORMAT_ARGB32, s.width,
            s.height, s.stride));
        bs.pattern.reset(cairo_pattern_create_for_surface(bs.surface.get()));
        cairo_pattern_set_filter(bs.pattern.get(), CAIRO_FILTER_BILINEAR);
        bs.width = s.width;
        bs.height = s.height;
        bs.stride = s.stride;
        // A wrapper made this frame needs no dirty mark; later calls in the same frame return it
        // untouched.
        bs.frame = frame;
    } else if (bs.frame != frame) {
        // The pixels may have changed since last frame (or the buffer be another texture's at the same
        // address).
        cairo_surface_mark_dirty(bs.surface.get());
        bs.frame = frame;
    }
    return bs;
}

}  // namespace qelt
