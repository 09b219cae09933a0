#include "platform/render/raster/ParticleDrawer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "platform/render/TextureNative.h"
#include "platform/render/raster/TintedPicture.h"

namespace qelt {

namespace {

constexpr int kLevelsPerOctave = 8;
// Size steps from 2^(-40/8) (0.03 pixels) up past ParticleDrawer::kStampMax; turn steps up to kTurns.
constexpr int kMinLevel = -40, kLevels = 90, kTurns = 208;

int roundToInt(float v) {
    return int(v >= 0 ? v + 0.5f : v - 0.5f);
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

// Turn steps for a stamp of this size: fine enough that its rim moves about a pixel per step.
int turnSteps(float size) {
    return std::clamp(int(std::ceil(size * 1.6f)) * 2, 16, kTurns);
}

const auto kLevelTurns = [] {
    std::array<int, kLevels> steps{};
    for (int i = 0; i < kLevels; ++i)
        steps[size_t(i)] = turnSteps(std::exp2(float(i + kMinLevel) / kLevelsPerOctave));
    return steps;
}();

// Particles projected per job.
constexpr size_t kChunk = 1024;

// A layer's margin in its own pixels, so scaling it up reads no pixel it does not have; large particles
// are binned this far (in device pixels, at the largest layer scale) beyond their reach, so each band's
// layer margin holds what lies there too.
constexpr int kLayerMargin = 2, kLayerMaxScale = 4;
constexpr float kLayerReach = float(kLayerMargin * kLayerMaxScale);
// A picture whose channels change at most this much between neighbouring pixels is soft; at most
// kVerySoftStep, very soft (a smoke puff): a layer keeps a pixel for each 4 x 4 or 8 x 8 of its own.
constexpr int kSoftStep = 12, kVerySoftStep = 8;

// Half a turned square's diagonal, and the stamp's margin; large particles also cover a layer's margin.
float reachOf(float width, float height, bool stamped) {
    return std::max(width, height) * 0.75f + 2 + (stamped ? 0 : kLayerReach);
}

// The source rect of a particle's uv (0..1, origin bottom-left) in texture pixels, top-down.
void sourceRect(int width, int height, Rect uv, float& sx, float& sy, float& sw, float& sh) {
    sx = uv.x * float(width);
    sw = uv.width * float(width);
    sh = uv.height * float(height);
    sy = (1.0f - uv.y - uv.height) * float(height);
}

}  // namespace

ParticleDrawer::ParticleDrawer(BandPool& pool) : pool_(pool), softSpot_(makeSoftSpot()) {
    validator_.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &validatorPixel_, 4));
}

void ParticleDrawer::beginFrame() {
    splats_.clear();
    binStarts_.clear();
    binned_.clear();
}

int32_t ParticleDrawer::setFor(const std::shared_ptr<Texture>& tex, Rect uv, uint64_t frame) {
    int32_t free = -1;
    for (size_t i = 0; i < sets_.size(); ++i) {
        StampSet& set = sets_[i];
        if (!set.data) {
            if (free < 0) free = int32_t(i);
            continue;
        }
        if (set.data == tex->argb() && set.version == tex->version() && set.uv == uv &&
            set.owner.lock() == tex) {
            set.lastUsed = frame;
            return int32_t(i);
        }
    }
    if (free < 0) {
        free = int32_t(sets_.size());
        sets_.emplace_back();
    }
    StampSet& set = sets_[size_t(free)];
    set.owner = tex;
    set.data = tex->argb();
    set.version = tex->version();
    set.uv = uv;
    set.slots.assign(size_t(kLevels) * kTurns, -1);
    set.lastUsed = frame;
    return free;
}

int32_t ParticleDrawer::stampFor(const std::shared_ptr<Texture>& tex, int32_t setIndex, bool white,
                                 const Splat& s, uint64_t frame) {
    float size = std::max(s.width, s.height);
    int level = s.level, turn = s.turn, steps = kLevelTurns[size_t(level - kMinLevel)];
    int32_t slot = (level - kMinLevel) * kTurns + turn;
    int32_t& listed = sets_[size_t(setIndex)].slots[size_t(slot)];
    if (listed >= 0) {
        stamps_[size_t(listed)].lastUsed = frame;
        return listed;
    }
    int32_t index;
    if (!freeStamps_.empty()) {
        index = freeStamps_.back();
        freeStamps_.pop_back();
    } else {
        index = int32_t(stamps_.size());
        stamps_.emplace_back();
    }
    listed = index;
    Stamp& st = stamps_[size_t(index)];
    st.lastUsed = frame;
    st.alphaOnly = white;
    st.set = setIndex;
    st.slot = slot;
    // The picture at the step's size, its larger side `step` pixels, turned by the step's angle.
    float step = std::exp2(float(level) / kLevelsPerOctave);
    float dw = step * s.width / size, dh = step * s.height / size;
    double angle = double(turn) * 2 * kPi / steps;
    float bw = dw, bh = dh;
    if (turn != 0) {
        float c = float(std::fabs(std::cos(angle))), sn = float(std::fabs(std::sin(angle)));
        bw = dw * c + dh * sn;
        bh = dw * sn + dh * c;
    }
    st.width = int(std::ceil(bw)) + 2;
    st.height = int(std::ceil(bh)) + 2;
    cairo_format_t format = white ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32;
    int stride = cairo_format_stride_for_width(format, st.width);
    st.pixels.assign(size_t(stride / 4) * st.height, 0);
    auto* bytes = reinterpret_cast<unsigned char*>(st.pixels.data());
    SurfacePtr surface(cairo_image_surface_create_for_data(bytes, format, st.width, st.height, stride));
    {
        ContextPtr cr(cairo_create(surface.get()));
        float sx, sy, sw, sh;
        sourceRect(tex->width(), tex->height(), s.uv, sx, sy, sw, sh);
        cairo_translate(cr.get(), st.width * 0.5, st.height * 0.5);
        cairo_rotate(cr.get(), -angle);
        cairo_scale(cr.get(), dw / std::max(1e-3f, sw), dh / std::max(1e-3f, sh));
        cairo_translate(cr.get(), -sw * 0.5, -sh * 0.5);
        cairo_set_source_surface(cr.get(), textureSurface(*tex), -sx, -sy);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
        cairo_rectangle(cr.get(), 0, 0, sw, sh);
        cairo_fill(cr.get());
    }
    cairo_surface_flush(surface.get());
    st.image.reset();
    if (white) {
        st.image.reset(pixman_image_create_bits(PIXMAN_a8, st.width, st.height, st.pixels.data(), stride));
        // pixman works out an image's properties on its first use and writes them into it; do that here, so
        // the bands that share the stamp only read it.
        pixman_image_composite32(PIXMAN_OP_OVER, st.image.get(), nullptr, validator_.get(), 0, 0, 0, 0, 0, 0,
                                 1, 1);
    }
    return index;
}

void ParticleDrawer::project(const DrawItem& item, const RasterFrame& f, bool round, bool stamped,
                             size_t from, size_t to) {
    auto parts = f.list->particles(item);
    const Source& src = projectSource_;
    const int lastUnit = std::max(1, f.unitCount) - 1;
    const float rows = float(RasterFrame::kUnitRows);
    for (size_t i = from; i < to; ++i) {
        const Particle& pt = parts[i];
        Splat& s = splats_[projectFirst_ + i];
        s.unit0 = 1, s.unit1 = 0;  // not drawn unless it passes
        float x, y, z;
        if (!f.toDevice(pt.position, item.space, x, y, z)) continue;
        float size = item.space == DrawSpace::Screen ? pt.size : pt.size * f.pixelsPerUnitAt(z);
        if (size <= 0.05f || pt.color.a <= 0) continue;
        // The picture keeps its shape: its larger side is the particle's size.
        float sx, sy, sw, sh;
        sourceRect(src.width, src.height, pt.uv, sx, sy, sw, sh);
        float larger = std::max({sw, sh, 1e-6f});
        s.x = x, s.y = y, s.width = size * sw / larger, s.height = size * sh / larger;
        s.rotation = pt.rotation, s.color = pt.color, s.uv = pt.uv;
        s.stamp = -1;
        s.argb = premultipliedArgb(pt.color);
        if (stamped && size <= kStampMax) {
            int level = std::clamp(roundToInt(std::log2(size) * kLevelsPerOctave), kMinLevel,
                                   kMinLevel + kLevels - 1);
            int steps = kLevelTurns[size_t(level - kMinLevel)];
            int turn = round ? 0 : roundToInt(pt.rotation / 360.0f * float(steps)) % steps;
            s.level = int16_t(level);
            s.turn = int16_t(turn < 0 ? turn + steps : turn);
            s.stamp = 0;  // to be looked up
        }
        // Off the target: not drawn; the units' rows are clamped first, so truncation floors.
        float reach = reachOf(s.width, s.height, s.stamp >= 0);
        if (x + reach < 0 || y + reach < 0 || x - reach > float(f.targetWidth) ||
            y - reach > float(f.targetHeight))
            continue;
        float top = std::clamp(y - reach, 0.0f, float(lastUnit) * rows);
        float bottom = std::clamp(y + reach, 0.0f, float(lastUnit) * rows);
        s.unit0 = int16_t(int(top / rows));
        s.unit1 = int16_t(int(bottom / rows));
    }
}

void ParticleDrawer::prepare(const DrawItem& item, Prepared& p, RasterFrame& f) {
    auto parts = f.list->particles(item);
    if (parts.empty()) return;
    const std::shared_ptr<Texture>& tex = item.texture ? item.texture : softSpot_;
    bool round = !item.texture;  // the soft spot looks the same at every turn
    bool white = tex->whiteOnly();
    p.source = Source::of(*tex);
    p.maskTint = white;
    p.first = uint32_t(splats_.size());
    p.count = uint32_t(parts.size());
    // Projection is the per-particle arithmetic: spread over the pool; what touches the shared stamps
    // follows on this thread. The particles are sorted into the bands once these are chosen (bin).
    projectFirst_ = p.first;
    projectSource_ = p.source;
    splats_.resize(splats_.size() + parts.size());
    bool stamped = !p.clipped;
    int chunks = int((parts.size() + kChunk - 1) / kChunk);
    auto job = [&](int c) {
        project(item, f, round, stamped, size_t(c) * kChunk, std::min(parts.size(), size_t(c + 1) * kChunk));
    };
    pool_.run(chunks, job);
    p.minX = p.minY = 1e30f;
    p.maxX = p.maxY = -1e30f;
    int32_t set = -1;
    Rect setUv{-1, -1, -1, -1};
    Splat* ss = splats_.data() + p.first;
    float least = 0;  // device pixels per picture pixel that a layer must keep
    bool bordered = false;
    int edgesClear = -1;  // whether the picture is clear along its edges; -1 until asked
    // Light added is the same in any order, and so are pictures of one colour over each other (a over b
    // and b over a are both a + b - ab of that colour): then each layer is scaled up once per band, not
    // once for every run of its particles.
    p.anyOrder = p.item->blend == BlendMode::Additive || white;
    uint32_t rgb = UINT32_MAX;
    for (uint32_t i = 0; i < p.count; ++i) {
        Splat& s = ss[i];
        if (s.unit0 > s.unit1) continue;
        if (p.anyOrder && p.item->blend != BlendMode::Additive) {
            uint32_t own = uint32_t(to8(s.color.r)) << 16 | uint32_t(to8(s.color.g)) << 8 | to8(s.color.b);
            if (rgb == UINT32_MAX) rgb = own;
            p.anyOrder = own == rgb;
        }
        if (s.stamp >= 0) {
            if (set < 0 || !(s.uv == setUv)) {
                set = setFor(tex, s.uv, f.frame);
                setUv = s.uv;
            }
            s.stamp = stampFor(tex, set, white, s, f.frame);
            const Stamp& st = stamps_[size_t(s.stamp)];
            s.x0 = roundToInt(s.x - st.width * 0.5f);
            s.y0 = roundToInt(s.y - st.height * 0.5f);
        }
        float reach = reachOf(s.width, s.height, s.stamp >= 0);
        p.minX = std::min(p.minX, s.x - reach), p.maxX = std::max(p.maxX, s.x + reach);
        p.minY = std::min(p.minY, s.y - reach), p.maxY = std::max(p.maxY, s.y + reach);
        if (s.stamp < 0) {
            // A large particle is a layer's work when the layer's lower resolution keeps a pixel for each
            // of the picture's own (a picture shown magnified), or one for each 4 x 4 of a soft picture's
            // (8 x 8 of a very soft one's).
            // A coloured picture in a colour stays at full resolution: our kernel multiplies each sample by
            // the colour as it draws a whole picture that is clear along its edges, and Cairo tints any
            // other on its own. The built-in spot has a bright point at its centre that a lower resolution
            // would dull.
            s.x0 = 1, s.y0 = 0;  // the layer scale; whether drawWhole draws it
            if (round || p.clipped) continue;
            if (!white && !isWhite(s.color)) {
                if (edgesClear < 0) edgesClear = bordered_.of(tex, f.frame).clearEdges;
                s.y0 = edgesClear && s.uv == Rect{0, 0, 1, 1};
                continue;
            }
            if (least == 0) {
                int step = tex->steepestStep();
                least = step <= kVerySoftStep ? 0.125f : step <= kSoftStep ? 0.25f : 1.0f;
            }
            float sx, sy, sw, sh;
            sourceRect(p.source.width, p.source.height, s.uv, sx, sy, sw, sh);
            float perTexel = std::max(s.width, s.height) / std::max({sw, sh, 1e-6f});
            for (int scale = kLayerMaxScale; scale > 1 && s.x0 == 1; scale /= 2)
                if (perTexel / float(scale) >= least) s.x0 = scale;
            // A whole soft picture fades out before its edges, so our kernel can draw it without Cairo's
            // cut to its rect.
            s.y0 = least < 1 && s.uv == Rect{0, 0, 1, 1};
            bordered |= s.y0 != 0;
        }
    }
    if (bordered) bordered_.of(tex, f.frame);
    if (p.minX > p.maxX) return;
    // The pixels each unit of rows will draw at full resolution. Not those of a layer: each band scales its
    // own up, with a margin, so thinner bands there would draw more, not less.
    for (uint32_t i = 0; i < p.count; ++i) {
        const Splat& s = ss[i];
        if (s.unit0 > s.unit1 || (s.stamp < 0 && s.x0 > 1)) continue;
        float half = std::max(s.width, s.height) * 0.5f;
        f.addCost(s.y - half, s.y + half, 2 * half);
    }
    p.visible = true;
}

// A counting sort by band that keeps the particles' order within each band.
void ParticleDrawer::bin(Prepared& p, const RasterFrame& f) {
    const int bands = std::max(1, f.bandCount);
    p.pieceFirst = uint32_t(binStarts_.size());
    binStarts_.resize(binStarts_.size() + size_t(bands) + 1, 0);
    uint32_t* starts = binStarts_.data() + p.pieceFirst;
    const Splat* ss = splats_.data() + p.first;
    const int16_t* bandOf = f.bandOfUnit.data();
    for (uint32_t i = 0; i < p.count; ++i) {
        const Splat& s = ss[i];
        if (s.unit0 > s.unit1) continue;
        for (int b = bandOf[s.unit0]; b <= bandOf[s.unit1]; ++b) ++starts[b + 1];
    }
    starts[0] = uint32_t(binned_.size());
    for (int b = 0; b < bands; ++b) starts[b + 1] += starts[b];
    binned_.resize(starts[bands]);
    binCursor_.assign(starts, starts + bands);
    for (uint32_t i = 0; i < p.count; ++i) {
        const Splat& s = ss[i];
        if (s.unit0 > s.unit1) continue;
        Blit blit{s.x0, s.y0, s.stamp >= 0 ? s.stamp : -1 - int32_t(p.first + i), s.argb};
        for (int b = bandOf[s.unit0]; b <= bandOf[s.unit1]; ++b) binned_[binCursor_[size_t(b)]++] = blit;
    }
}

void ParticleDrawer::composite(Band& band, const Stamp& st, const Blit& b, BlendMode blend) {
    pixman_image_t* dest = band.pixels();
    int dx = b.x0, dy = b.y0 - band.y0;
    pixman_op_t op = blend == BlendMode::Additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    if (st.alphaOnly) {
        band.solidPixel = b.color;
        pixman_image_composite32(op, band.solid.get(), st.image.get(), dest, 0, 0, 0, 0, dx, dy, st.width,
                                 st.height);
        return;
    }
    // A coloured picture times a colour, channel by channel, in one pass of our own (also in white: pixman's
    // own pass costs more in setting up than these few pixels do).
    stampTinted({pixman_image_get_data(dest), pixman_image_get_width(dest), pixman_image_get_height(dest),
                 pixman_image_get_stride(dest) / 4},
                st.pixels.data(), st.width, st.height, st.width, dx, dy, b.color, op == PIXMAN_OP_ADD);
}

void ParticleDrawer::drawWithCairo(cairo_t* cr, const cairo_matrix_t& toTarget, Band& band, const Prepared& p,
                                   const Splat& s, const RasterFrame& f) {
    BandSource& bs = f.bandSource(band, p.source);
    cairo_pattern_set_extend(bs.pattern.get(), CAIRO_EXTEND_NONE);
    float sx, sy, sw, sh;
    sourceRect(p.source.width, p.source.height, s.uv, sx, sy, sw, sh);
    if (sw <= 0 || sh <= 0) return;
    float top = float(band.y0);
    auto place = [&](cairo_t* c, const cairo_matrix_t& base) {
        cairo_set_matrix(c, &base);
        cairo_translate(c, s.x, s.y);
        if (s.rotation != 0) cairo_rotate(c, -s.rotation * kDegToRad);
        cairo_scale(c, s.width / sw, s.height / sh);
        cairo_translate(c, -sw * 0.5, -sh * 0.5);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, sx, sy);
        cairo_pattern_set_matrix(bs.pattern.get(), &m);
        cairo_rectangle(c, 0, 0, sw, sh);
        cairo_clip(c);
    };
    bool white = isWhite(s.color);
    bool whitePicture = p.maskTint;
    if (white || whitePicture) {
        cairo_save(cr);
        place(cr, toTarget);
        if (white) {
            cairo_set_source(cr, bs.pattern.get());
            cairo_paint_with_alpha(cr, clamp01(s.color.a));
        } else {
            cairo_set_source_rgba(cr, s.color.r, s.color.g, s.color.b, s.color.a);
            cairo_mask(cr, bs.pattern.get());
        }
        cairo_restore(cr);
        return;
    }
    // A coloured picture in a colour: drawn plain beside the band, multiplied, then composited.
    float reach = reachOf(s.width, s.height, true);
    int x0 = int(std::floor(s.x - reach)), x1 = int(std::ceil(s.x + reach));
    int y0 = int(std::floor(s.y - reach - top)), y1 = int(std::ceil(s.y + reach - top));
    cairo_t* scratch = beginTinted(band, x0, y0, x1, y1);
    if (!scratch) return;
    cairo_save(scratch);
    cairo_matrix_t toBand;
    cairo_matrix_init_translate(&toBand, 0, -top);
    place(scratch, toBand);
    cairo_set_source(scratch, bs.pattern.get());
    cairo_paint(scratch);
    cairo_restore(scratch);
    endTinted(band, cr, x0, y0, x1, y1, s.color);
}

void ParticleDrawer::drawWhole(PixelRect dest, int scale, const cairo_matrix_t& toDest, const Prepared& p,
                               const Splat& s) {
    const BorderedCopy* pic = bordered_.find(p.source.data);
    if (!pic) return;
    // Picture pixels to target pixels, as drawWithCairo places it; the kernel takes the inverse.
    cairo_matrix_t m = toDest;
    cairo_matrix_translate(&m, s.x, s.y);
    if (s.rotation != 0) cairo_matrix_rotate(&m, -s.rotation * kDegToRad);
    cairo_matrix_scale(&m, s.width / float(pic->width), s.height / float(pic->height));
    cairo_matrix_translate(&m, -pic->width * 0.5, -pic->height * 0.5);
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
    double cx = s.x, cy = s.y;
    cairo_matrix_transform_point(&toDest, &cx, &cy);
    float reach = reachOf(s.width, s.height, true) / float(scale);
    drawTransformed(dest, int(std::floor(cx - reach)), int(std::floor(cy - reach)),
                    int(std::ceil(cx + reach)), int(std::ceil(cy + reach)), pic->picture(),
                    {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}, s.argb, p.item->blend == BlendMode::Additive);
}

Band::Layer& ParticleDrawer::layerOf(Band& band, int scale) {
    Band::Layer& layer = band.layers[scale == kLayerMaxScale ? 1 : 0];
    if (layer.scale == scale) return layer;
    layer.scale = scale;
    int width = (band.width + scale - 1) / scale + 2 * kLayerMargin;
    int height = (band.y1 - band.y0 + scale - 1) / scale + 2 * kLayerMargin;
    layer.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    layer.cr.reset(cairo_create(layer.surface.get()));
    layer.image.reset(pixman_image_create_bits(
        PIXMAN_a8r8g8b8, width, height,
        reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(layer.surface.get())),
        cairo_image_surface_get_stride(layer.surface.get())));
    // Band pixels to layer pixels: a band pixel's centre (x + 1/2) is at (x + 1/2) / scale + margin.
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1.0 / scale), pixman_double_to_fixed(1.0 / scale));
    t.matrix[0][2] = t.matrix[1][2] = pixman_int_to_fixed(kLayerMargin);
    pixman_image_set_transform(layer.image.get(), &t);
    pixman_image_set_filter(layer.image.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    return layer;
}

void ParticleDrawer::draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& f) {
    int b = band.slot;
    const uint32_t* starts = binStarts_.data() + p.pieceFirst;
    if (starts[b] == starts[b + 1]) return;
    cairo_surface_flush(band.surface.get());
    cairo_matrix_t toBand;
    cairo_matrix_init_translate(&toBand, 0, -band.y0);
    // Large particles go into the layer of their scale, which is scaled up onto the band at the end. Where
    // the order of drawing matters, a layer is also scaled up before anything else is drawn (a particle of
    // the other scale, a stamp), so the blend is the same as drawing them one by one.
    struct Open {
        Band::Layer* layer = nullptr;
        cairo_matrix_t toLayer;
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;  // what the layer holds
    } open[2];
    auto flush = [&](Open& o) {
        Band::Layer* layer = o.layer;
        int held[4] = {o.x0, o.y0, o.x1, o.y1};
        o.x0 = o.y0 = INT_MAX, o.x1 = o.y1 = INT_MIN;
        if (!layer || held[0] >= held[2] || held[1] >= held[3]) return;
        cairo_surface_flush(layer->surface.get());
        int scale = layer->scale, rows = band.y1 - band.y0;
        int x0 = std::max(0, (held[0] - kLayerMargin - 1) * scale);
        int y0 = std::max(0, (held[1] - kLayerMargin - 1) * scale);
        int x1 = std::min(band.width, (held[2] - kLayerMargin + 1) * scale);
        int y1 = std::min(rows, (held[3] - kLayerMargin + 1) * scale);
        if (x1 > x0 && y1 > y0)
            pixman_image_composite32(p.item->blend == BlendMode::Additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER,
                                     layer->image.get(), nullptr, band.pixels(), x0, y0, 0, 0, x0, y0,
                                     x1 - x0, y1 - y0);
        unsigned char* data = cairo_image_surface_get_data(layer->surface.get());
        int stride = cairo_image_surface_get_stride(layer->surface.get());
        for (int y = held[1]; y < held[3]; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(data + size_t(y) * stride) + held[0], held[2] - held[0],
                        0u);
        cairo_surface_mark_dirty(layer->surface.get());
    };
    for (uint32_t k = starts[b]; k < starts[b + 1]; ++k) {
        const Blit& blit = binned_[k];
        int scale = blit.stamp >= 0 ? 0 : blit.x0;
        if (!p.anyOrder)
            for (Open& o : open)
                if (o.layer && o.layer->scale != scale) flush(o);
        if (blit.stamp >= 0) {
            composite(band, stamps_[size_t(blit.stamp)], blit, p.item->blend);
            continue;
        }
        const Splat& s = splats_[size_t(-1 - blit.stamp)];
        if (scale == 1) {
            if (blit.y0)
                drawWhole({pixman_image_get_data(band.pixels()), band.width, band.y1 - band.y0,
                           pixman_image_get_stride(band.pixels()) / 4},
                          1, toBand, p, s);
            else
                drawWithCairo(cr, toBand, band, p, s, f);
            continue;
        }
        Open& o = open[scale == kLayerMaxScale ? 1 : 0];
        if (!o.layer) {
            o.layer = &layerOf(band, scale);
            double inv = 1.0 / scale;
            cairo_matrix_init(&o.toLayer, inv, 0, 0, inv, kLayerMargin, kLayerMargin - band.y0 * inv);
            cairo_set_operator(o.layer->cr.get(), cairo_get_operator(cr));
        }
        Band::Layer& layer = *o.layer;
        if (blit.y0)
            drawWhole({reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(layer.surface.get())),
                       cairo_image_surface_get_width(layer.surface.get()),
                       cairo_image_surface_get_height(layer.surface.get()),
                       cairo_image_surface_get_stride(layer.surface.get()) / 4},
                      scale, o.toLayer, p, s);
        else
            drawWithCairo(layer.cr.get(), o.toLayer, band, p, s, f);
        float reach = reachOf(s.width, s.height, true) / float(scale);
        int w = cairo_image_surface_get_width(layer.surface.get());
        int h = cairo_image_surface_get_height(layer.surface.get());
        double lx = s.x, ly = s.y;
        cairo_matrix_transform_point(&o.toLayer, &lx, &ly);
        o.x0 = std::min(o.x0, std::max(0, int(std::floor(lx - reach))));
        o.y0 = std::min(o.y0, std::max(0, int(std::floor(ly - reach))));
        o.x1 = std::max(o.x1, std::min(w, int(std::ceil(lx + reach))));
        o.y1 = std::max(o.y1, std::min(h, int(std::ceil(ly + reach))));
    }
    for (Open& o : open) flush(o);
    cairo_surface_mark_dirty(band.surface.get());
}

void ParticleDrawer::endFrame(uint64_t frame, int cacheFrames) {
    for (size_t i = 0; i < stamps_.size(); ++i) {
        Stamp& st = stamps_[i];
        if (st.set < 0 || frame - st.lastUsed <= uint64_t(cacheFrames)) continue;
        sets_[size_t(st.set)].slots[size_t(st.slot)] = -1;
        st = Stamp{};
        freeStamps_.push_back(int32_t(i));
    }
    for (StampSet& set : sets_)
        if (set.data && frame - set.lastUsed > uint64_t(cacheFrames)) set = StampSet{};
    bordered_.endFrame(frame, cacheFrames);
}

}  // namespace qelt
