#include "platform/render/Rasterizer.h"

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/render/BandPool.h"
#include "platform/render/FilterStage.h"
#include "platform/render/SvgCache.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextureNative.h"

namespace qelt {
namespace {

struct Source {
    const uint32_t* data = nullptr;
    int width = 0, height = 0, stride = 0;
    static Source of(const Texture& t) { return {t.argb(), t.width(), t.height(), t.stride()}; }
};

// Destination rect in layout units (top-down) and the source rect it shows, in source pixels (top-down).
struct Piece {
    float dx, dy, dw, dh;
    float sx, sy, sw, sh;
};

// A projected point of a line (x, y, half width) or a particle (x, y, size, rotation, colour), device pixels.
struct Projected {
    float x, y, r, rotation;
    Color color;
};

enum class Op : uint8_t { Skip, Image, Text, Line, Particles };

struct Prepared {
    const DrawItem* item = nullptr;
    Op op = Op::Skip;
    cairo_matrix_t affine{};  // layout units, top-down, to device pixels
    float minY = 0, maxY = 0;
    Source source;
    uint32_t pieceFirst = 0, pieceCount = 0;
    float fx = 0, fy = 0, fw = 0, fh = 0;  // the drawn rect in layout units (after preserve aspect)
    Color color;
    bool fill = false;
    TextMaskPlacement placement;
    bool colourText = false;  // the source is coloured glyphs (emoji), painted rather than used as a mask
    uint32_t projFirst = 0, projCount = 0;
    // A plane seen at a slant is drawn as a mesh of triangles, each mapped exactly; none for facing planes.
    uint32_t triFirst = 0, triCount = 0;
    float devX[4] = {}, devY[4] = {};
    // The item's clip outline in device pixels.
    bool clipped = false;
    float clipX[4] = {}, clipY[4] = {};
};

// One triangle of a slanted plane: its layout corners and the affine that maps them exactly.
struct Tri {
    cairo_matrix_t m;
    float lx[3], ly[3];
    float minY, maxY;
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Each band wraps the pictures it reads in surfaces of its own: Cairo shares a source surface's pixman
// image between users without atomic reference counts, so a surface is never read from two threads.
struct BandSource {
    SurfacePtr surface;
    PatternPtr pattern;
    int width = 0, height = 0, stride = 0;
    uint64_t frame = 0;
};

struct Band {
    int y0 = 0, y1 = 0;
    SurfacePtr surface;
    ContextPtr cr;
    std::unordered_map<const uint32_t*, BandSource> sources;
};

struct TintKey {
    const uint32_t* data;
    int x, y, w, h;
    uint32_t rgb;
    bool operator==(const TintKey&) const = default;
};
struct TintHash {
    size_t operator()(const TintKey& k) const {
        size_t h = std::hash<const void*>()(k.data);
        for (int v : {k.x, k.y, k.w, k.h, int(k.rgb)}) h = h * 1000003u ^ std::hash<int>()(v);
        return h;
    }
};
struct TintEntry {
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    Texture tinted{1, 1};
    uint64_t lastUsed = 0;
};

// Halved copies of a picture drawn small, so shrinking it averages pixels instead of skipping them.
struct MipEntry {
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    std::vector<std::shared_ptr<Texture>> levels;  // kept across versions so a video reuses its buffers
    int valid = 0;
    uint64_t lastUsed = 0;
};

struct TextEntry {
    Texture mask{1, 1};
    TextMaskPlacement placement;
    bool colourGlyphs = false;  // some glyphs drew in their own colours (a colour emoji font)
    uint64_t lastUsed = 0;
};

// Plain glyphs are drawn white, so every pixel of them is grey in premultiplied form.
bool hasColour(const Texture& t) {
    const uint32_t* px = t.argb();
    for (size_t i = 0, n = size_t(t.width()) * t.height(); i < n; ++i) {
        const uint32_t v = px[i], r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
        if (r != g || g != b) return true;
    }
    return false;
}

uint8_t to8(float v) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
}

uint32_t premultipliedArgb(Color c) {
    float a = clamp01(c.a);
    return (uint32_t(to8(a)) << 24) | (uint32_t(to8(c.r * a)) << 16) | (uint32_t(to8(c.g * a)) << 8) |
           to8(c.b * a);
}

bool isWhite(Color c) {
    return to8(c.r) == 255 && to8(c.g) == 255 && to8(c.b) == 255;
}

std::shared_ptr<Texture> makeSoftSpot() {
    auto t = Texture::create(64, 64);
    cairo_t* cr = cairo_create(textureSurface(*t));
    cairo_pattern_t* g = cairo_pattern_create_radial(32, 32, 0, 32, 32, 32);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.4, 1, 1, 1, 0.6);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_destroy(cr);
    t->markChanged();
    return t;
}

// A white ball lit from the upper left; tinted by the sphere's colour when drawn.
std::shared_ptr<Texture> makeBall() {
    auto t = Texture::create(256, 256);
    cairo_t* cr = cairo_create(textureSurface(*t));
    cairo_pattern_t* g = cairo_pattern_create_radial(92, 88, 8, 128, 128, 128);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.6, 0.72, 0.72, 0.72, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.3, 0.3, 0.3, 1);
    cairo_set_source(cr, g);
    cairo_arc(cr, 128, 128, 127.5, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_destroy(cr);
    t->markChanged();
    return t;
}

}  // namespace

struct Rasterizer::Impl {
    BandPool pool;
    std::vector<Band> bands;
    const uint32_t* bandData = nullptr;
    int bandWidth = 0, bandHeight = 0;
    uint64_t frame = 0;
    int cacheFrames = 60;

    // Per frame, reused.
    const DisplayList* list = nullptr;
    CameraView camera;
    int targetHeight = 0;
    bool world = true;
    std::optional<uint32_t> clearArgb;
    std::vector<uint32_t> order;
    std::vector<float> distances;
    std::vector<Prepared> prepared;
    std::vector<Piece> pieces;
    std::vector<Projected> projected;
    std::vector<Tri> tris;

    std::unordered_map<TintKey, TintEntry, TintHash> tints;
    std::unordered_map<std::string, TextEntry> texts;
    std::unordered_map<const uint32_t*, MipEntry> mips;
    std::string textKey;
    PictureFilters pictureFilters;
    FilterStage targetStage;
    std::vector<uint32_t> targetCopy;
    std::shared_ptr<Texture> softSpot = makeSoftSpot();
    std::shared_ptr<Texture> ball = makeBall();

    explicit Impl(int threads) : pool(threads) {}

    void ensureBands(RenderTarget& target);
    void frameRender(const DisplayList& l, RenderTarget& target);
    void prepare(const DrawItem& item);
    bool toDevice(Vec3 p, DrawSpace space, float& x, float& y, float& z) const;
    void prepareImage(const DrawItem& item, Prepared& p);
    void prepareText(const DrawItem& item, Prepared& p);
    void prepareLine(const DrawItem& item, Prepared& p);
    void prepareParticles(const DrawItem& item, Prepared& p);
    void prepareSphere(const DrawItem& item, Prepared& p);
    bool quadAffine(const Quad& quad, float w, float h, Prepared& p);
    std::shared_ptr<Texture> mipLevel(const std::shared_ptr<Texture>& tex, int level);
    Source tinted(const std::shared_ptr<Texture>& owner, const Texture& tex, Color c, int x, int y, int w,
                  int h);
    void drawBand(int index);
    void drawImage(cairo_t* cr, Band& band, const Prepared& p);
    void drawText(cairo_t* cr, Band& band, const Prepared& p);
    BandSource& bandSource(Band& band, const Source& s);
    void endFrame();
};

void Rasterizer::Impl::ensureBands(RenderTarget& target) {
    if (bandData == target.pixels() && bandWidth == target.width() && bandHeight == target.height()) return;
    bands.clear();
    int count = (target.height() + kBandRows - 1) / kBandRows;
    bands.resize(count);
    for (int i = 0; i < count; ++i) {
        Band& b = bands[i];
        b.y0 = i * kBandRows;
        b.y1 = std::min(target.height(), b.y0 + kBandRows);
        auto* rows = reinterpret_cast<unsigned char*>(target.pixels()) + size_t(b.y0) * target.stride();
        b.surface.reset(cairo_image_surface_create_for_data(rows, CAIRO_FORMAT_ARGB32, target.width(),
                                                            b.y1 - b.y0, target.stride()));
        b.cr.reset(cairo_create(b.surface.get()));
        b.sources.reserve(64);
    }
    bandData = target.pixels();
    bandWidth = target.width();
    bandHeight = target.height();
}

bool Rasterizer::Impl::toDevice(Vec3 p, DrawSpace space, float& x, float& y, float& z) const {
    if (space == DrawSpace::Screen) {
        x = p.x;
        y = float(targetHeight) - p.y;
        z = 1;
        return true;
    }
    if (!world) return false;
    Vec3 s = camera.worldToScreen(p);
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
    if (std::fabs(det) < 1e-12) return false;
    double f1x = dx[1] - dx[0], f1y = dy[1] - dy[0], f2x = dx[2] - dx[0], f2y = dy[2] - dy[0];
    // [f1 f2] * inverse([e1 e2])
    double ixx = e2y / det, ixy = -e2x / det, iyx = -e1y / det, iyy = e1x / det;
    m.xx = f1x * ixx + f2x * iyx;
    m.xy = f1x * ixy + f2x * iyy;
    m.yx = f1y * ixx + f2y * iyx;
    m.yy = f1y * ixy + f2y * iyy;
    m.x0 = dx[0] - (m.xx * lx[0] + m.xy * ly[0]);
    m.y0 = dy[0] - (m.yx * lx[0] + m.yy * ly[0]);
    return true;
}

}  // namespace

// Maps the layout rect (0..w, 0..h, top-down) onto the quad: one affine, exact for any plane facing the
// camera; a plane seen at a slant gets a triangle mesh so perspective foreshortening is followed.
bool Rasterizer::Impl::quadAffine(const Quad& quad, float w, float h, Prepared& p) {
    float x[4], y[4], z;
    for (int i = 0; i < 4; ++i)
        if (!toDevice(quad.corner(i), quad.space, x[i], y[i], z)) return false;
    if (w <= 0 || h <= 0) return false;
    // Corner 1 is the top-left; corner 2 the top-right; corner 0 the bottom-left.
    cairo_matrix_init(&p.affine, (x[2] - x[1]) / w, (y[2] - y[1]) / w, (x[0] - x[1]) / h, (y[0] - y[1]) / h,
                      x[1], y[1]);
    p.minY = std::min({y[0], y[1], y[2], y[3]});
    p.maxY = std::max({y[0], y[1], y[2], y[3]});
    for (int i = 0; i < 4; ++i) {
        p.devX[i] = x[i];
        p.devY[i] = y[i];
    }
    p.triCount = 0;
    // How far the real fourth corner is from where the single affine puts it.
    float err = std::hypot(x[3] - (x[0] + x[2] - x[1]), y[3] - (y[0] + y[2] - y[1]));
    if (quad.space != DrawSpace::World || err < 0.25f) return true;
    int n = std::clamp(int(std::ceil(std::sqrt(err))), 2, 12);
    Vec3 tl = quad.corner(1), tr = quad.corner(2), bl = quad.corner(0), br = quad.corner(3);
    auto worldAt = [&](float s, float t) {
        Vec3 top = tl + (tr - tl) * s, bottom = bl + (br - bl) * s;
        return top + (bottom - top) * t;
    };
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

std::shared_ptr<Texture> Rasterizer::Impl::mipLevel(const std::shared_ptr<Texture>& tex, int level) {
    if (tex->mipmapsCurrent()) return tex->mipmap(std::min(level, tex->mipmapCount()));
    MipEntry& e = mips[tex->argb()];
    if (e.owner.lock() != tex || e.version != tex->version()) {
        e.owner = tex;
        e.version = tex->version();
        e.valid = 0;
    }
    e.lastUsed = frame;
    while (e.valid < level) {
        if (int(e.levels.size()) == e.valid) e.levels.push_back(Texture::create(1, 1));
        downsampleHalf(e.valid == 0 ? *tex : *e.levels[e.valid - 1], *e.levels[e.valid]);
        ++e.valid;
    }
    return e.levels[level - 1];
}

Source Rasterizer::Impl::tinted(const std::shared_ptr<Texture>& owner, const Texture& tex, Color c, int x,
                                int y, int w, int h) {
    uint32_t rgb = (uint32_t(to8(c.r)) << 16) | (uint32_t(to8(c.g)) << 8) | to8(c.b);
    TintKey key{tex.argb(), x, y, w, h, rgb};
    auto it = tints.find(key);
    if (it != tints.end() && (it->second.owner.lock() != owner || it->second.version != tex.version())) {
        it->second.version = 0;
    } else if (it == tints.end()) {
        it = tints.try_emplace(key).first;
    }
    TintEntry& e = it->second;
    e.lastUsed = frame;
    if (e.version == 0 || e.version != tex.version()) {
        e.owner = owner;
        e.version = tex.version();
        if (e.tinted.width() != w || e.tinted.height() != h) e.tinted.reinitialize(w, h);
        uint32_t fr = to8(c.r), fg = to8(c.g), fb = to8(c.b);
        for (int row = 0; row < h; ++row) {
            const uint32_t* src = tex.argb() + size_t(y + row) * tex.width() + x;
            uint32_t* dst = e.tinted.argb() + size_t(row) * w;
            for (int col = 0; col < w; ++col) {
                uint32_t s = src[col];
                uint32_t r = (((s >> 16) & 255) * fr + 127) / 255;
                uint32_t g = (((s >> 8) & 255) * fg + 127) / 255;
                uint32_t b = ((s & 255) * fb + 127) / 255;
                dst[col] = (s & 0xff000000u) | (r << 16) | (g << 8) | b;
            }
        }
        e.tinted.markChanged();
    }
    return Source::of(e.tinted);
}

void Rasterizer::Impl::prepareImage(const DrawItem& item, Prepared& p) {
    const ImageDraw& d = item.image;
    const Sprite* sprite = d.sprite.get();
    // Layout size: given, or the quad's own edges.
    float w = d.layoutSize.x, h = d.layoutSize.y;
    if (w <= 0 || h <= 0) {
        float unit = d.quad.space == DrawSpace::World ? (sprite ? sprite->pixelsPerUnit : 100.0f) : 1.0f;
        w = (d.quad.corner(2) - d.quad.corner(1)).length() * unit;
        h = (d.quad.corner(1) - d.quad.corner(0)).length() * unit;
    }
    if (!quadAffine(d.quad, w, h, p)) return;
    float deviceScale = std::sqrt(std::fabs(p.affine.xx * p.affine.yy - p.affine.xy * p.affine.yx));

    ImageType type = d.type;
    float amount = clamp01(d.fillAmount);
    if (type == ImageType::Filled && amount <= 0) return;

    // Picture: sprite (texture or SVG), bare texture, or none (a solid).
    std::shared_ptr<Texture> tex;
    float sx = 0, sy = 0, sw = 0, sh = 0;  // source rect, top-down pixels
    float borderToSource = 1;              // source pixels per sprite border pixel
    float aspect = w / h;
    if (sprite && sprite->isSvg()) {
        aspect = sprite->rect.width / std::max(1e-6f, sprite->rect.height);
        int rw, rh;
        if (type == ImageType::Sliced) {
            float k = deviceScale * d.borderScale;
            rw = int(std::lround(sprite->rect.width * k));
            rh = int(std::lround(sprite->rect.height * k));
        } else {
            float fw = w, fh = h;
            if (d.preserveAspect) (w / h > aspect) ? fw = h* aspect : fh = w / aspect;
            rw = int(std::lround(fw * deviceScale));
            rh = int(std::lround(fh * deviceScale));
        }
        tex = SvgCache::shared().raster(sprite->svgPath, rw, rh);
        if (tex) {
            sw = float(tex->width());
            sh = float(tex->height());
            borderToSource = sw / std::max(1e-6f, sprite->rect.width);
        }
    } else if (sprite && sprite->texture) {
        tex = sprite->texture;
        sx = sprite->rect.x;
        sw = sprite->rect.width;
        sh = sprite->rect.height;
        sy = float(tex->height()) - (sprite->rect.y + sprite->rect.height);
        aspect = sw / std::max(1e-6f, sh);
    } else if (d.texture) {
        tex = d.texture;
        sx = d.uvRect.x * tex->width();
        sw = d.uvRect.width * tex->width();
        sh = d.uvRect.height * tex->height();
        sy = (1.0f - d.uvRect.y - d.uvRect.height) * tex->height();
        aspect = sw / std::max(1e-6f, sh);
    }
    if (sprite && !tex) return;  // an SVG that failed to load was logged once by the cache

    // The drawn rect, letterboxed inside the layout rect when keeping the picture's aspect.
    p.fx = 0, p.fy = 0, p.fw = w, p.fh = h;
    if (d.preserveAspect && type != ImageType::Sliced && tex) {
        if (w / h > aspect) {
            p.fw = h * aspect;
            p.fx = (w - p.fw) * 0.5f;
        } else {
            p.fh = w / aspect;
            p.fy = (h - p.fh) * 0.5f;
        }
    }
    p.color = d.color;
    p.fill = type == ImageType::Filled && amount < 1;

    if (tex && !d.filters.empty() && type != ImageType::Sliced && sw > 0 && sh > 0) {
        // The filters see the picture at the size it is drawn, so a look is the same at every target size.
        int fw = std::clamp(int(std::lround(p.fw * deviceScale)), 1, 4096);
        int fh = std::clamp(int(std::lround(p.fh * deviceScale)), 1, 4096);
        tex = pictureFilters.filtered(pool, d.filters, tex, sx, sy, sw, sh, fw, fh, frame);
        sx = 0, sy = 0, sw = float(fw), sh = float(fh);
    }

    if (tex && type != ImageType::Sliced && !(sprite && sprite->isSvg()) && sw > 0 && sh > 0) {
        float g = deviceScale * std::sqrt((p.fw / sw) * (p.fh / sh));
        int level = 0;
        for (int w2 = tex->width(), h2 = tex->height(); g < 0.5f && level < 8 && w2 >= 4 && h2 >= 4;
             w2 /= 2, h2 /= 2, g *= 2)
            ++level;
        if (level > 0) {
            auto lv = mipLevel(tex, level);
            float kx = float(lv->width()) / tex->width(), ky = float(lv->height()) / tex->height();
            sx *= kx;
            sw *= kx;
            sy *= ky;
            sh *= ky;
            tex = lv;
        }
    }
    if (tex) {
        Source src = Source::of(*tex);
        if (!isWhite(d.color)) {
            int ix = std::max(0, int(std::floor(sx))), iy = std::max(0, int(std::floor(sy)));
            int ix1 = std::min(tex->width(), int(std::ceil(sx + sw)));
            int iy1 = std::min(tex->height(), int(std::ceil(sy + sh)));
            if (ix1 <= ix || iy1 <= iy) return;
            src = tinted(tex, *tex, d.color, ix, iy, ix1 - ix, iy1 - iy);
            sx -= ix;
            sy -= iy;
        }
        p.source = src;
    }
    p.pieceFirst = uint32_t(pieces.size());
    const SpriteBorder& b = d.border.any() ? d.border : sprite ? sprite->border : d.border;
    if (type == ImageType::Sliced && sprite && b.any() && tex) {
        float L = b.left * d.borderScale, R = b.right * d.borderScale;
        float T = b.top * d.borderScale, B = b.bottom * d.borderScale;
        if (L + R > w) {
            float k = w / (L + R);
            L *= k;
            R *= k;
        }
        if (T + B > h) {
            float k = h / (T + B);
            T *= k;
            B *= k;
        }
        float dxs[4] = {0, L, w - R, w}, dys[4] = {0, T, h - B, h};
        float sxs[4] = {sx, sx + b.left * borderToSource, sx + sw - b.right * borderToSource, sx + sw};
        float sys[4] = {sy, sy + b.top * borderToSource, sy + sh - b.bottom * borderToSource, sy + sh};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                if (r == 1 && c == 1 && !d.fillCenter) continue;
                Piece pc{dxs[c], dys[r], dxs[c + 1] - dxs[c], dys[r + 1] - dys[r],
                         sxs[c], sys[r], sxs[c + 1] - sxs[c], sys[r + 1] - sys[r]};
                if (pc.dw > 0 && pc.dh > 0 && pc.sw > 0 && pc.sh > 0) pieces.push_back(pc);
            }
    } else {
        pieces.push_back({p.fx, p.fy, p.fw, p.fh, sx, sy, sw, sh});
    }
    p.pieceCount = uint32_t(pieces.size()) - p.pieceFirst;
    p.op = Op::Image;
}

void Rasterizer::Impl::prepareText(const DrawItem& item, Prepared& p) {
    float w = item.image.layoutSize.x, h = item.image.layoutSize.y;
    if (!quadAffine(item.image.quad, w, h, p)) return;
    std::string_view text = list->text(item);
    if (text.empty()) return;
    float deviceScale = std::max(std::hypot(p.affine.xx, p.affine.yx), std::hypot(p.affine.xy, p.affine.yy));
    // Quantized so a slowly moving camera does not make a new mask every frame.
    float scale = std::max(0.125f, std::ceil(deviceScale * 8.0f) / 8.0f);
    scale = std::min(scale, 4096.0f / std::max({w, h, 1.0f}));

    char num[160];
    char* end = num;
    for (float v : {item.pixelSize, item.lineSpacing, w, h, scale}) {
        end = std::to_chars(end, num + sizeof num, v).ptr;
        *end++ = ',';
    }
    *end++ = char('0' + item.bold + 2 * item.italic + 4 * item.wrap + 8 * item.clipOverflow);
    *end++ = char('0' + int(item.align) + 3 * int(item.vAlign));
    textKey.assign(num, end);
    textKey += list->fontFamily(item);
    textKey += '\x1f';
    textKey += text;
    TextStyle style;
    style.fontFamily = list->fontFamily(item);
    style.pixelSize = item.pixelSize;
    style.bold = item.bold;
    style.italic = item.italic;
    style.align = item.align;
    style.vAlign = item.vAlign;
    style.wrap = item.wrap;
    style.clipOverflow = item.clipOverflow;
    style.lineSpacing = item.lineSpacing;
    auto it = texts.find(textKey);
    if (it == texts.end()) {
        it = texts.try_emplace(textKey).first;
        it->second.placement = TextLayout::renderMask(text, style, w, h, scale, it->second.mask);
        it->second.colourGlyphs = hasColour(it->second.mask);
    }
    it->second.lastUsed = frame;
    p.colourText = it->second.colourGlyphs;
    if (p.colourText && !isWhite(item.color)) {
        // Emoji keep their own colours: the glyphs are drawn in the text's colour, one entry per colour.
        char ink[16];
        std::snprintf(ink, sizeof ink, "\x1e%02x%02x%02x", to8(item.color.r), to8(item.color.g),
                      to8(item.color.b));
        textKey += ink;
        auto inked = texts.find(textKey);
        if (inked == texts.end()) {
            inked = texts.try_emplace(textKey).first;
            inked->second.placement =
                TextLayout::renderMask(text, style, w, h, scale, inked->second.mask, item.color);
        }
        inked->second.lastUsed = frame;
        it = inked;
    }
    p.source = Source::of(it->second.mask);
    p.placement = it->second.placement;
    p.color = item.color;
    // Overflowing text reaches past the quad: widen the rows this item touches.
    float extra = std::max(float(it->second.mask.width()), float(it->second.mask.height())) / scale;
    float pad = extra * std::max(std::hypot(p.affine.xx, p.affine.yx), std::hypot(p.affine.xy, p.affine.yy));
    p.minY -= pad;
    p.maxY += pad;
    p.op = Op::Text;
}

void Rasterizer::Impl::prepareLine(const DrawItem& item, Prepared& p) {
    auto pts = list->points(item);
    if (pts.size() < 2) return;
    p.projFirst = uint32_t(projected.size());
    p.minY = 1e30f;
    p.maxY = -1e30f;
    for (const LinePoint& pt : pts) {
        float x, y, z;
        Projected pr{0, 0, -1, 0, pt.color};
        if (pt.width > 0 && toDevice(pt.position, item.space, x, y, z)) {
            float half = item.space == DrawSpace::Screen ? pt.width * 0.5f
                                                         : pt.width * 0.5f * camera.pixelsPerUnitAt(z);
            pr = {x, y, half, 0, pt.color};
            p.minY = std::min(p.minY, y - half);
            p.maxY = std::max(p.maxY, y + half);
        }
        projected.push_back(pr);
    }
    p.projCount = uint32_t(projected.size()) - p.projFirst;
    p.color = item.color;
    p.op = Op::Line;
}

void Rasterizer::Impl::prepareParticles(const DrawItem& item, Prepared& p) {
    auto parts = list->particles(item);
    if (parts.empty()) return;
    const Texture& tex = item.texture ? *item.texture : *softSpot;
    p.source = Source::of(tex);
    p.projFirst = uint32_t(projected.size());
    p.minY = 1e30f;
    p.maxY = -1e30f;
    for (const Particle& pt : parts) {
        float x, y, z;
        if (!toDevice(pt.position, item.space, x, y, z)) continue;
        float size = item.space == DrawSpace::Screen ? pt.size : pt.size * camera.pixelsPerUnitAt(z);
        if (size <= 0.05f || pt.color.a <= 0) continue;
        projected.push_back({x, y, size, pt.rotation, pt.color});
        p.minY = std::min(p.minY, y - size);
        p.maxY = std::max(p.maxY, y + size);
    }
    p.projCount = uint32_t(projected.size()) - p.projFirst;
    p.op = p.projCount ? Op::Particles : Op::Skip;
}

void Rasterizer::Impl::prepareSphere(const DrawItem& item, Prepared& p) {
    float x, y, z;
    if (item.radius <= 0 || !toDevice(item.center, DrawSpace::World, x, y, z)) return;
    float r = item.radius * camera.pixelsPerUnitAt(z);
    float d = 2 * r;
    cairo_matrix_init(&p.affine, 1, 0, 0, 1, x - r, y - r);
    p.minY = y - r;
    p.maxY = y + r;
    p.fx = p.fy = 0;
    p.fw = p.fh = d;
    p.color = item.color;
    p.source = isWhite(item.color) ? Source::of(*ball) : tinted(ball, *ball, item.color, 0, 0, 256, 256);
    p.pieceFirst = uint32_t(pieces.size());
    pieces.push_back({0, 0, d, d, 0, 0, 256, 256});
    p.pieceCount = 1;
    p.op = Op::Image;
}

void Rasterizer::Impl::prepare(const DrawItem& item) {
    Prepared& p = prepared.emplace_back();
    p.item = &item;
    if (!world && item.space == DrawSpace::World) return;
    if (item.clipped) {
        // An outline that cannot be projected (behind the camera) or has no area shows nothing.
        float z, x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
        for (int i = 0; i < 4; ++i) {
            if (!toDevice(item.clip.corner(i), item.clip.space, p.clipX[i], p.clipY[i], z)) return;
            x0 = std::min(x0, p.clipX[i]), x1 = std::max(x1, p.clipX[i]);
            y0 = std::min(y0, p.clipY[i]), y1 = std::max(y1, p.clipY[i]);
        }
        if (x1 - x0 < 1e-3f || y1 - y0 < 1e-3f) return;
        p.clipped = true;
    }
    switch (item.kind) {
        case DrawKind::Image:
            prepareImage(item, p);
            break;
        case DrawKind::Text:
            prepareText(item, p);
            break;
        case DrawKind::Line:
            prepareLine(item, p);
            break;
        case DrawKind::Particles:
            prepareParticles(item, p);
            break;
        case DrawKind::Sphere:
            prepareSphere(item, p);
            break;
    }
    if (p.clipped) {
        // Bands outside the clip skip the item.
        p.minY = std::max(p.minY, std::min({p.clipY[0], p.clipY[1], p.clipY[2], p.clipY[3]}));
        p.maxY = std::min(p.maxY, std::max({p.clipY[0], p.clipY[1], p.clipY[2], p.clipY[3]}));
        if (p.minY > p.maxY) p.op = Op::Skip;
    }
}

BandSource& Rasterizer::Impl::bandSource(Band& band, const Source& s) {
    BandSource& bs = band.sources[s.data];
    if (!bs.surface || bs.width != s.width || bs.height != s.height || bs.stride != s.stride) {
        bs.pattern.reset();
        bs.surface.reset(cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(s.data)), CAIRO_FORMAT_ARGB32, s.width,
            s.height, s.stride));
        bs.pattern.reset(cairo_pattern_create_for_surface(bs.surface.get()));
        cairo_pattern_set_filter(bs.pattern.get(), CAIRO_FILTER_BILINEAR);
        bs.width = s.width;
        bs.height = s.height;
        bs.stride = s.stride;
        bs.frame = frame;
    } else if (bs.frame != frame) {
        // The pixels may have changed since last frame (or the buffer be another texture's at the same
        // address).
        cairo_surface_mark_dirty(bs.surface.get());
        bs.frame = frame;
    }
    return bs;
}

namespace {

void fillClip(cairo_t* cr, const Prepared& p) {
    const ImageDraw& d = p.item->image;
    float a = clamp01(d.fillAmount);
    switch (d.fillMethod) {
        case FillMethod::Horizontal:
            if (d.fillOrigin == 1)
                cairo_rectangle(cr, p.fx + p.fw * (1 - a), p.fy, p.fw * a, p.fh);
            else
                cairo_rectangle(cr, p.fx, p.fy, p.fw * a, p.fh);
            break;
        case FillMethod::Vertical:
            if (d.fillOrigin == 1)
                cairo_rectangle(cr, p.fx, p.fy, p.fw, p.fh * a);
            else
                cairo_rectangle(cr, p.fx, p.fy + p.fh * (1 - a), p.fw, p.fh * a);
            break;
        case FillMethod::Radial360: {
            // Origins bottom, right, top, left as angles in top-down layout space.
            static constexpr double kStart[4] = {kPi / 2, 0, -kPi / 2, kPi};
            double start = kStart[std::clamp(d.fillOrigin, 0, 3)];
            double cx = p.fx + p.fw * 0.5, cy = p.fy + p.fh * 0.5;
            double r = std::hypot(p.fw, p.fh);
            cairo_move_to(cr, cx, cy);
            if (d.fillClockwise)
                cairo_arc(cr, cx, cy, r, start, start + a * 2 * kPi);
            else
                cairo_arc_negative(cr, cx, cy, r, start, start - a * 2 * kPi);
            cairo_close_path(cr);
            break;
        }
    }
    cairo_clip(cr);
}

// Every sub-shape of a line is wound the same way, so overlaps fill once under the non-zero rule.
void addSegment(cairo_t* cr, const Projected& a, const Projected& b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::hypot(dx, dy);
    if (len < 1e-4f) return;
    float nx = -dy / len, ny = dx / len;
    float px[4] = {a.x + nx * a.r, b.x + nx * b.r, b.x - nx * b.r, a.x - nx * a.r};
    float py[4] = {a.y + ny * a.r, b.y + ny * b.r, b.y - ny * b.r, a.y - ny * a.r};
    float area = 0;
    for (int i = 0; i < 4; ++i) area += px[i] * py[(i + 1) % 4] - px[(i + 1) % 4] * py[i];
    cairo_new_sub_path(cr);
    if (area >= 0) {
        for (int i = 0; i < 4; ++i) cairo_line_to(cr, px[i], py[i]);
    } else {
        for (int i = 3; i >= 0; --i) cairo_line_to(cr, px[i], py[i]);
    }
    cairo_close_path(cr);
}

}  // namespace

void Rasterizer::Impl::drawImage(cairo_t* cr, Band& band, const Prepared& p) {
    if (p.fill) fillClip(cr, p);
    if (!p.source.data) {
        cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a);
        cairo_rectangle(cr, p.fx, p.fy, p.fw, p.fh);
        cairo_fill(cr);
        return;
    }
    BandSource& bs = bandSource(band, p.source);
    cairo_pattern_set_extend(bs.pattern.get(), CAIRO_EXTEND_PAD);
    float alpha = clamp01(p.color.a);
    for (uint32_t i = 0; i < p.pieceCount; ++i) {
        const Piece& pc = pieces[p.pieceFirst + i];
        cairo_matrix_t pm;
        double kx = pc.sw / pc.dw, ky = pc.sh / pc.dh;
        cairo_matrix_init(&pm, kx, 0, 0, ky, pc.sx - pc.dx * kx, pc.sy - pc.dy * ky);
        cairo_pattern_set_matrix(bs.pattern.get(), &pm);
        cairo_set_source(cr, bs.pattern.get());
        cairo_rectangle(cr, pc.dx, pc.dy, pc.dw, pc.dh);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_save(cr);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        }
    }
}

void Rasterizer::Impl::drawText(cairo_t* cr, Band& band, const Prepared& p) {
    const DrawItem& item = *p.item;
    if (item.clipOverflow) {
        cairo_rectangle(cr, 0, 0, item.image.layoutSize.x, item.image.layoutSize.y);
        cairo_clip(cr);
    }
    double inv = 1.0 / p.placement.scale;
    cairo_scale(cr, inv, inv);
    cairo_translate(cr, p.placement.x, p.placement.y);
    BandSource& bs = bandSource(band, p.source);
    cairo_pattern_set_extend(bs.pattern.get(), CAIRO_EXTEND_NONE);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(bs.pattern.get(), &identity);
    if (p.colourText) {
        cairo_set_source(cr, bs.pattern.get());
        cairo_paint_with_alpha(cr, p.color.a);
        return;
    }
    cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a);
    cairo_mask(cr, bs.pattern.get());
}

void Rasterizer::Impl::drawBand(int index) {
    Band& band = bands[index];
    cairo_t* cr = band.cr.get();
    int rows = band.y1 - band.y0;
    if (clearArgb) {
        uint32_t v = *clearArgb;
        for (int r = 0; r < rows; ++r) {
            auto* row =
                reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(band.surface.get()) +
                                            size_t(r) * cairo_image_surface_get_stride(band.surface.get()));
            std::fill(row, row + bandWidth, v);
        }
        cairo_surface_mark_dirty(band.surface.get());
    }
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    float top = float(band.y0), bottom = float(band.y1);
    for (uint32_t idx : order) {
        const Prepared& p = prepared[idx];
        if (p.op == Op::Skip || p.maxY < top - 1 || p.minY > bottom + 1) continue;
        cairo_matrix_t m = p.affine;
        m.y0 -= top;
        // Every item draws inside its own save/restore, so the clips it sets end with it.
        cairo_save(cr);
        if (p.item->blend == BlendMode::Additive) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        if (p.clipped) {
            cairo_identity_matrix(cr);
            cairo_translate(cr, 0, -top);
            cairo_move_to(cr, p.clipX[0], p.clipY[0]);
            for (int i = 1; i < 4; ++i) cairo_line_to(cr, p.clipX[i], p.clipY[i]);
            cairo_close_path(cr);
            cairo_clip(cr);
        }
        switch (p.op) {
            case Op::Image:
            case Op::Text: {
                if (p.triCount == 0) {
                    cairo_set_matrix(cr, &m);
                    if (p.op == Op::Image)
                        drawImage(cr, band, p);
                    else
                        drawText(cr, band, p);
                    break;
                }
                // Outer edges antialiased by the quad's outline; inner triangle edges cut hard, so each
                // pixel belongs to exactly one triangle and no seam shows.
                cairo_identity_matrix(cr);
                cairo_translate(cr, 0, -top);
                cairo_move_to(cr, p.devX[0], p.devY[0]);
                for (int i = 1; i < 4; ++i) cairo_line_to(cr, p.devX[i], p.devY[i]);
                cairo_close_path(cr);
                cairo_clip(cr);
                for (uint32_t i = 0; i < p.triCount; ++i) {
                    const Tri& t = tris[p.triFirst + i];
                    if (t.maxY < top - 1 || t.minY > bottom + 1) continue;
                    cairo_save(cr);
                    cairo_matrix_t tm = t.m;
                    tm.y0 -= top;
                    cairo_set_matrix(cr, &tm);
                    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                    cairo_move_to(cr, t.lx[0], t.ly[0]);
                    cairo_line_to(cr, t.lx[1], t.ly[1]);
                    cairo_line_to(cr, t.lx[2], t.ly[2]);
                    cairo_close_path(cr);
                    cairo_clip(cr);
                    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
                    if (p.op == Op::Image)
                        drawImage(cr, band, p);
                    else
                        drawText(cr, band, p);
                    cairo_restore(cr);
                }
                break;
            }
            case Op::Line: {
                cairo_identity_matrix(cr);
                cairo_translate(cr, 0, -top);
                cairo_new_path(cr);
                const Projected* pts = projected.data() + p.projFirst;
                for (uint32_t i = 0; i < p.projCount; ++i) {
                    if (pts[i].r < 0) continue;
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, pts[i].x, pts[i].y, pts[i].r, 0, 2 * kPi);
                    cairo_close_path(cr);
                    if (i + 1 < p.projCount && pts[i + 1].r >= 0) addSegment(cr, pts[i], pts[i + 1]);
                }
                cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a);
                cairo_fill(cr);
                break;
            }
            case Op::Particles: {
                BandSource& bs = bandSource(band, p.source);
                cairo_pattern_set_extend(bs.pattern.get(), CAIRO_EXTEND_NONE);
                cairo_matrix_t identity;
                cairo_matrix_init_identity(&identity);
                float tw = float(p.source.width), th = float(p.source.height);
                const Projected* pts = projected.data() + p.projFirst;
                for (uint32_t i = 0; i < p.projCount; ++i) {
                    const Projected& pt = pts[i];
                    if (pt.y + pt.r < top - 1 || pt.y - pt.r > bottom + 1) continue;
                    cairo_identity_matrix(cr);
                    cairo_translate(cr, pt.x, pt.y - top);
                    if (pt.rotation != 0) cairo_rotate(cr, -pt.rotation * kDegToRad);
                    cairo_scale(cr, pt.r / tw, pt.r / th);
                    cairo_translate(cr, -tw * 0.5, -th * 0.5);
                    cairo_pattern_set_matrix(bs.pattern.get(), &identity);
                    if (isWhite(pt.color) && p.item->texture) {
                        cairo_save(cr);
                        cairo_set_source(cr, bs.pattern.get());
                        cairo_rectangle(cr, 0, 0, tw, th);
                        cairo_clip(cr);
                        cairo_paint_with_alpha(cr, clamp01(pt.color.a));
                        cairo_restore(cr);
                    } else {
                        cairo_set_source_rgba(cr, pt.color.r, pt.color.g, pt.color.b, pt.color.a);
                        cairo_mask(cr, bs.pattern.get());
                    }
                }
                break;
            }
            case Op::Skip:
                break;
        }
        cairo_restore(cr);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 0);  // let go of the last source pattern
    cairo_surface_flush(band.surface.get());
    // Forget wrappers of pictures no longer drawn.
    if (band.sources.size() > 16)
        std::erase_if(band.sources, [&](const auto& kv) { return frame - kv.second.frame > 2; });
}

void Rasterizer::Impl::endFrame() {
    std::erase_if(tints, [&](const auto& kv) { return frame - kv.second.lastUsed > uint64_t(cacheFrames); });
    std::erase_if(mips, [&](const auto& kv) { return frame - kv.second.lastUsed > uint64_t(cacheFrames); });
    std::erase_if(texts, [&](const auto& kv) { return frame - kv.second.lastUsed > uint64_t(cacheFrames); });
    pictureFilters.endFrame(frame, cacheFrames);
    SvgCache::shared().endFrame(cacheFrames);
}

void Rasterizer::Impl::frameRender(const DisplayList& l, RenderTarget& target) {
    ++frame;
    list = &l;
    targetHeight = target.height();
    ensureBands(target);
    auto items = l.items();
    prepared.clear();
    pieces.clear();
    projected.clear();
    tris.clear();
    order.clear();
    distances.clear();
    for (const DrawItem& item : items) {
        prepare(item);
        float d = item.key.distance;
        if (std::isnan(d)) {
            d = 0;
            if (item.space == DrawSpace::World && world) {
                Vec3 ref = item.kind == DrawKind::Sphere                    ? item.center
                           : item.kind == DrawKind::Line && item.count      ? l.points(item)[0].position
                           : item.kind == DrawKind::Particles && item.count ? l.particles(item)[0].position
                                                                            : item.image.quad.center();
                d = camera.depthOf(ref);
            }
        }
        distances.push_back(d);
        order.push_back(uint32_t(order.size()));
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const SortKey& ka = items[a].key;
        const SortKey& kb = items[b].key;
        if (ka.cameraDepth != kb.cameraDepth) return ka.cameraDepth < kb.cameraDepth;
        if (ka.sortingOrder != kb.sortingOrder) return ka.sortingOrder < kb.sortingOrder;
        if (distances[a] != distances[b]) return distances[a] > distances[b];
        return items[a].sequence < items[b].sequence;
    });
    auto job = [this](int i) { drawBand(i); };
    pool.run(static_cast<int>(bands.size()), job);
    endFrame();
    list = nullptr;
}

Rasterizer::Rasterizer(int threads) : impl_(std::make_unique<Impl>(threads)) {}
Rasterizer::~Rasterizer() = default;

void Rasterizer::setThreadCount(int threads) {
    impl_->pool.setThreadCount(threads);
}
int Rasterizer::threadCount() const {
    return impl_->pool.threadCount();
}
void Rasterizer::setCacheFrames(int frames) {
    impl_->cacheFrames = std::max(1, frames);
}
size_t Rasterizer::cachedTextCount() const {
    return impl_->texts.size();
}

void Rasterizer::render(const DisplayList& list, const CameraView& camera, RenderTarget& target, bool clear) {
    impl_->camera = camera;
    impl_->camera.pixelWidth = target.width();
    impl_->camera.pixelHeight = target.height();
    impl_->world = true;
    impl_->clearArgb = clear ? std::optional<uint32_t>(premultipliedArgb(camera.clearColor)) : std::nullopt;
    impl_->frameRender(list, target);
}

void Rasterizer::filterTarget(RenderTarget& target, FilterChain chain) {
    if (chain.empty()) return;
    size_t count = size_t(target.width()) * target.height();
    impl_->targetCopy.assign(target.pixels(), target.pixels() + count);
    impl_->targetStage.run(impl_->pool, impl_->targetCopy.data(), target.width(), target.height(), chain,
                           target.pixels());
}

void Rasterizer::renderScreen(const DisplayList& list, RenderTarget& target, std::optional<Color> clear) {
    impl_->world = false;
    impl_->clearArgb = clear ? std::optional<uint32_t>(premultipliedArgb(*clear)) : std::nullopt;
    impl_->frameRender(list, target);
}

}  // namespace qelt
