#include "platform/render/Rasterizer.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/render/BandPool.h"
#include "platform/render/FilterStage.h"
#include "platform/render/SvgCache.h"
#include "platform/render/raster/ImageDrawer.h"
#include "platform/render/raster/LineDrawer.h"
#include "platform/render/raster/ParticleDrawer.h"
#include "platform/render/raster/RasterFrame.h"
#include "platform/render/raster/SphereDrawer.h"
#include "platform/render/raster/TextDrawer.h"

namespace qelt {

// A frame: every item is prepared by the drawer of its kind on the calling thread, the items are sorted,
// then each band draws the items that reach its rows, on the pool, each inside its own save/restore with
// its clip and blend operator set here, once for every kind.
struct Rasterizer::Impl {
    // Every band a frame may use: for each block of kBandRows rows, the whole block, its halves and its
    // quarters (kCuts of them), made with the target.
    static constexpr int kCuts = 7;
    BandPool pool;
    std::vector<Band> bands;
    // This frame's bands (indices into `bands`), top down, and the order they are handed to the pool in:
    // the costliest first, so none of them starts last.
    std::vector<int> drawn, runOrder;
    std::vector<float> drawnCost;
    const uint32_t* bandData = nullptr;
    int bandWidth = 0, bandHeight = 0;
    // The bands of the target drawn before, kept for when it comes back: a capture draws into two
    // targets by turns, the window into its screen and a capture.
    std::vector<Band> spareBands;
    const uint32_t* spareData = nullptr;
    int spareWidth = 0, spareHeight = 0;
    int cacheFrames = 60;
    std::optional<uint32_t> clearArgb;

    RasterFrame frame;
    std::vector<uint32_t> order;
    // Where in `order` drawing starts: the last picture that covers the whole target, when there is one.
    size_t firstDrawn = 0;
    bool covered = false;
    // The cover lands on the target pixel for pixel (Prepared::straight): its rows are copied.
    bool coverCopied = false;
    std::vector<float> distances;
    std::vector<Prepared> prepared;
    std::vector<SvgCache::Want> svgWants;
    std::vector<int> artOfItem;  // index into svgWants, or -1
    Prepared scratch;            // prefetchArt's

    ImageDrawer images{pool};
    TextDrawer texts;
    LineDrawer lines;
    ParticleDrawer particles{pool};
    SphereDrawer spheres;
    // Indexed by DrawKind.
    std::array<ItemDrawer*, 5> drawers{&images, &texts, &lines, &particles, &spheres};

    FilterStage targetStage;
    std::vector<uint32_t> targetCopy;

    explicit Impl(int threads) : pool(threads) {}

    ItemDrawer& drawerOf(const DrawItem& item) { return *drawers[size_t(item.kind)]; }
    void ensureBands(RenderTarget& target);
    void cutBands();
    void frameRender(const DisplayList& l, RenderTarget& target);
    void prepare(const DrawItem& item);
    // Whether the item can show at all (its space has a camera, its clip outline projects); sets p's clip.
    bool placeClip(const DrawItem& item, Prepared& p);
    // The frame's SVG art at sizes not held yet, rendered on the pool before the items are prepared.
    void prefetchArt(std::span<const DrawItem> items);
    void drawBand(int index);
    void drawShownTiles(Band& band, const Prepared& p);
    void drawItem(cairo_t* cr, Band& band, const Prepared& p);
    void endFrame();
};

void Rasterizer::Impl::ensureBands(RenderTarget& target) {
    if (bandData == target.pixels() && bandWidth == target.width() && bandHeight == target.height()) return;
    std::swap(bands, spareBands);
    std::swap(bandData, spareData);
    std::swap(bandWidth, spareWidth);
    std::swap(bandHeight, spareHeight);
    if (bandData == target.pixels() && bandWidth == target.width() && bandHeight == target.height()) return;
    bands.clear();
    int blocks = (target.height() + kBandRows - 1) / kBandRows;
    bands.resize(size_t(blocks) * kCuts);
    for (int i = 0; i < blocks * kCuts; ++i) {
        Band& b = bands[i];
        // Cut 0 is the block, 1 and 2 its halves, 3 to 6 its quarters.
        int cut = i % kCuts,
            parts = cut == 0  ? 1
                    : cut < 3 ? 2
                              : 4,
            part = cut == 0  ? 0
                   : cut < 3 ? cut - 1
                             : cut - 3;
        b.y0 = std::min(target.height(), i / kCuts * kBandRows + part * kBandRows / parts);
        b.y1 = std::min(target.height(), b.y0 + kBandRows / parts);
        b.width = target.width();
        if (b.y0 == b.y1) continue;
        auto* rows = reinterpret_cast<unsigned char*>(target.pixels()) + size_t(b.y0) * target.stride();
        b.surface.reset(cairo_image_surface_create_for_data(rows, CAIRO_FORMAT_ARGB32, target.width(),
                                                            b.y1 - b.y0, target.stride()));
        b.cr.reset(cairo_create(b.surface.get()));
        b.dest.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, target.width(), b.y1 - b.y0,
                                              reinterpret_cast<uint32_t*>(rows), target.stride()));
        b.solid.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &b.solidPixel, 4));
        pixman_image_set_repeat(b.solid.get(), PIXMAN_REPEAT_NORMAL);
        b.sources.reserve(64);
    }
    bandData = target.pixels();
    bandWidth = target.width();
    bandHeight = target.height();
}

namespace {

// A block or a half is cut in two where its rows are expected to draw more particle pixels than this,
// and more than kCutOverMean times the mean for as many rows: only rows of heavy drawing get thinner
// bands, as each band costs every item that reaches it a pass of its own.
constexpr float kCutCost = 40000;
constexpr float kCutOverMean = 2;

}  // namespace

// The bands come from what the prepared items expect to draw in each unit of rows: the same list is
// always cut the same way, so the pixels (which a band's own layers and order of drawing touch) never
// depend on timing or the thread count.
void Rasterizer::Impl::cutBands() {
    constexpr int kUnits = kBandRows / RasterFrame::kUnitRows;
    const std::vector<float>& cost = frame.unitCost;
    float total = 0;
    for (float c : cost) total += c;
    const float perUnit = kCutOverMean * total / float(std::max(1, frame.unitCount));
    auto costOf = [&](int unit, int units) {
        float sum = 0;
        for (int u = unit; u < std::min(unit + units, frame.unitCount); ++u) sum += cost[size_t(u)];
        return sum;
    };
    auto heavy = [&](int unit, int units) {
        return costOf(unit, units) > std::max(kCutCost, perUnit * float(units));
    };
    drawn.clear();
    auto add = [&](int index) {
        if (bands[size_t(index)].y0 < bands[size_t(index)].y1) drawn.push_back(index);
    };
    const int blocks = int(bands.size()) / kCuts;
    for (int block = 0; block < blocks; ++block) {
        const int unit = block * kUnits, first = block * kCuts;
        if (!heavy(unit, kUnits)) {
            add(first);
            continue;
        }
        for (int half = 0; half < 2; ++half) {
            if (!heavy(unit + half * kUnits / 2, kUnits / 2)) {
                add(first + 1 + half);
            } else {
                add(first + 3 + 2 * half);
                add(first + 4 + 2 * half);
            }
        }
    }
    frame.bandCount = int(drawn.size());
    drawnCost.clear();
    for (size_t k = 0; k < drawn.size(); ++k) {
        Band& b = bands[size_t(drawn[k])];
        b.slot = int(k);
        const int u0 = b.y0 / RasterFrame::kUnitRows;
        const int u1 = (b.y1 + RasterFrame::kUnitRows - 1) / RasterFrame::kUnitRows;
        for (int u = u0; u < u1; ++u) frame.bandOfUnit[size_t(u)] = int16_t(k);
        // Every row costs about a pixel a column besides its particles (the photo, the pictures).
        drawnCost.push_back(costOf(u0, u1 - u0) + float((b.y1 - b.y0) * bandWidth));
    }
    runOrder.resize(drawn.size());
    for (size_t k = 0; k < drawn.size(); ++k) runOrder[k] = int(k);
    std::sort(runOrder.begin(), runOrder.end(), [&](int a, int b) {
        return drawnCost[size_t(a)] != drawnCost[size_t(b)] ? drawnCost[size_t(a)] > drawnCost[size_t(b)]
                                                            : a < b;
    });
}

bool Rasterizer::Impl::placeClip(const DrawItem& item, Prepared& p) {
    if (!frame.world && item.space == DrawSpace::World) return false;
    if (item.clipped) {
        // An outline that cannot be projected (behind the camera) or has no area shows nothing.
        float z, x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
        for (int i = 0; i < 4; ++i) {
            if (!frame.toDevice(item.clip.corner(i), item.clip.space, p.clipX[i], p.clipY[i], z))
                return false;
            x0 = std::min(x0, p.clipX[i]), x1 = std::max(x1, p.clipX[i]);
            y0 = std::min(y0, p.clipY[i]), y1 = std::max(y1, p.clipY[i]);
        }
        if (x1 - x0 < 1e-3f || y1 - y0 < 1e-3f) return false;
        p.clipped = true;
    }
    return true;
}

void Rasterizer::Impl::prefetchArt(std::span<const DrawItem> items) {
    svgWants.clear();
    artOfItem.assign(items.size(), -1);
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        int w, h;
        scratch = Prepared{};
        if (item.kind == DrawKind::Image && placeClip(item, scratch) &&
            ImageDrawer::svgRasterSize(item, scratch, frame, w, h)) {
            artOfItem[i] = int(svgWants.size());
            svgWants.push_back({&item.image.sprite->svgPath, w, h, nullptr});
        }
    }
    if (!svgWants.empty()) SvgCache::shared().prefetch(svgWants, pool);
}

void Rasterizer::Impl::prepare(const DrawItem& item) {
    Prepared& p = prepared.emplace_back();
    p.item = &item;
    if (!placeClip(item, p)) return;
    drawerOf(item).prepare(item, p, frame);
    if (p.clipped && p.visible) {
        // Bands outside the clip skip the item.
        p.minX = std::max(p.minX, std::min({p.clipX[0], p.clipX[1], p.clipX[2], p.clipX[3]}));
        p.maxX = std::min(p.maxX, std::max({p.clipX[0], p.clipX[1], p.clipX[2], p.clipX[3]}));
        p.minY = std::max(p.minY, std::min({p.clipY[0], p.clipY[1], p.clipY[2], p.clipY[3]}));
        p.maxY = std::min(p.maxY, std::max({p.clipY[0], p.clipY[1], p.clipY[2], p.clipY[3]}));
        if (p.minY > p.maxY) p.visible = false;
    }
}

namespace {

// Clips to a quad given in target pixels, in the band whose first row is `top`; leaves the band's
// own pixel space set.
void clipToQuad(cairo_t* cr, float top, const float (&x)[4], const float (&y)[4]) {
    cairo_identity_matrix(cr);
    cairo_translate(cr, 0, -top);
    cairo_move_to(cr, x[0], y[0]);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, x[i], y[i]);
    cairo_close_path(cr);
    cairo_clip(cr);
}

}  // namespace

// The item's clip, then its shape: straight in band pixels, through its plane's affine, or through each
// triangle of a slanted plane's mesh.
void Rasterizer::Impl::drawItem(cairo_t* cr, Band& band, const Prepared& p) {
    float top = float(band.y0), bottom = float(band.y1);
    ItemDrawer& drawer = drawerOf(*p.item);
    if (p.clipped) clipToQuad(cr, top, p.clipX, p.clipY);
    if (drawer.drawsInDevice()) {
        cairo_identity_matrix(cr);
        cairo_translate(cr, 0, -top);
        drawer.draw(cr, band, p, frame);
        return;
    }
    if (p.triCount == 0) {
        cairo_matrix_t m = p.affine;
        m.y0 -= top;
        cairo_set_matrix(cr, &m);
        drawer.draw(cr, band, p, frame);
        return;
    }
    // Outer edges antialiased by the quad's outline; inner triangle edges cut hard, so each pixel belongs
    // to exactly one triangle and no seam shows.
    clipToQuad(cr, top, p.devX, p.devY);
    for (uint32_t i = 0; i < p.triCount; ++i) {
        const Tri& t = frame.tris[p.triFirst + i];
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
        drawer.draw(cr, band, p, frame);
        cairo_restore(cr);
    }
}

void Rasterizer::Impl::drawBand(int index) {
    Band& band = bands[index];
    cairo_t* cr = band.cr.get();
    int rows = band.y1 - band.y0;
    if (coverCopied) {
        const Prepared& cover = prepared[order[firstDrawn]];
        const Source& s = cover.source;
        auto* dst = cairo_image_surface_get_data(band.surface.get());
        const int stride = cairo_image_surface_get_stride(band.surface.get());
        for (int y = band.y0; y < band.y1; ++y)
            std::memcpy(dst + size_t(y - band.y0) * stride,
                        reinterpret_cast<const unsigned char*>(s.data) + size_t(y + cover.copyY) * s.stride +
                            size_t(cover.copyX) * 4,
                        size_t(bandWidth) * 4);
        cairo_surface_mark_dirty(band.surface.get());
    } else if (clearArgb && !covered) {
        pixman_fill(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(band.surface.get())),
                    cairo_image_surface_get_stride(band.surface.get()) / 4, 32, 0, 0, bandWidth, rows,
                    *clearArgb);
        cairo_surface_mark_dirty(band.surface.get());
    }
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    float top = float(band.y0), bottom = float(band.y1);
    for (size_t k = firstDrawn + (coverCopied ? 1 : 0); k < order.size(); ++k) {
        const uint32_t idx = order[k];
        const Prepared& p = prepared[idx];
        if (!p.visible || p.maxY < top - 1 || p.minY > bottom + 1) continue;
        if (p.seeThroughTiles) {
            cairo_surface_flush(band.surface.get());
            drawShownTiles(band, p);
            cairo_surface_mark_dirty(band.surface.get());
            continue;
        }
        cairo_save(cr);
        if (p.item->blend == BlendMode::Additive) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        if (!p.tintAfter) {
            drawItem(cr, band, p);
        } else {
            // A coloured picture in a colour: drawn as it is into the scratch, multiplied there, composited.
            int x0 = int(std::floor(p.minX)) - 1, x1 = int(std::ceil(p.maxX)) + 1;
            int y0 = int(std::floor(p.minY - top)) - 1, y1 = int(std::ceil(p.maxY - top)) + 1;
            if (cairo_t* scratch = beginTinted(band, x0, y0, x1, y1)) {
                cairo_save(scratch);
                drawItem(scratch, band, p);
                cairo_restore(scratch);
                endTinted(band, cr, x0, y0, x1, y1, p.color);
            }
        }
        cairo_restore(cr);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 0);  // let go of the last source pattern
    cairo_surface_flush(band.surface.get());
    // Let go of wrappers of pictures no longer drawn; their slots are taken by the next new ones.
    for (BandSource& bs : band.sources)
        if (bs.data && frame.frame - bs.frame > 2) {
            bs.image.reset();
            bs.pattern.reset();
            bs.surface.reset();
            bs.data = nullptr;
        }
}

// A straight picture's tiles that show anything, composited as they are: the same pixels as drawing the
// whole picture, since a fully transparent pixel leaves the target as it is.
void Rasterizer::Impl::drawShownTiles(Band& band, const Prepared& p) {
    constexpr int kTile = Texture::kTile;
    const int y0 = std::max(band.y0, p.pixelY0), y1 = std::min(band.y1, p.pixelY1);
    if (y0 >= y1) return;
    const std::vector<uint8_t>& tiles = *p.seeThroughTiles;
    const int rowFirst = (y0 + p.copyY) / kTile, rowLast = (y1 - 1 + p.copyY) / kTile;
    auto shown = [&](int column) {
        for (int r = rowFirst; r <= rowLast; ++r)
            if (!tiles[size_t(r) * p.tilesAcross + column]) return true;
        return false;
    };
    BandSource& bs = frame.bandSource(band, p.source);
    if (!bs.image)
        bs.image.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, p.source.width, p.source.height,
                                                const_cast<uint32_t*>(p.source.data), p.source.stride));
    pixman_image_set_transform(bs.image.get(), nullptr);
    pixman_image_set_filter(bs.image.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
    const int columnLast = (p.pixelX1 - 1 + p.copyX) / kTile;
    for (int c = (p.pixelX0 + p.copyX) / kTile; c <= columnLast;) {
        if (!shown(c)) {
            ++c;
            continue;
        }
        int end = c + 1;
        while (end <= columnLast && shown(end)) ++end;
        const int x0 = std::max(p.pixelX0, c * kTile - p.copyX),
                  x1 = std::min(p.pixelX1, end * kTile - p.copyX);
        pixman_image_composite32(PIXMAN_OP_OVER, bs.image.get(), nullptr, band.pixels(), x0 + p.copyX,
                                 y0 + p.copyY, 0, 0, x0, y0 - band.y0, x1 - x0, y1 - y0);
        c = end;
    }
}

void Rasterizer::Impl::endFrame() {
    for (ItemDrawer* d : drawers) d->endFrame(frame.frame, cacheFrames);
    SvgCache::shared().endFrame();
}

void Rasterizer::Impl::frameRender(const DisplayList& l, RenderTarget& target) {
    ++frame.frame;
    frame.list = &l;
    frame.targetWidth = target.width();
    frame.targetHeight = target.height();
    frame.unitCount = (target.height() + RasterFrame::kUnitRows - 1) / RasterFrame::kUnitRows;
    frame.unitCost.assign(size_t(frame.unitCount), 0.0f);
    frame.bandOfUnit.assign(size_t(frame.unitCount), 0);
    frame.beginFrame();
    ensureBands(target);
    auto items = l.items();
    prepared.clear();
    frame.pieces.clear();
    frame.tris.clear();
    for (ItemDrawer* d : drawers) d->beginFrame();
    order.clear();
    distances.clear();
    prefetchArt(items);
    for (const DrawItem& item : items) {
        const int art = artOfItem[size_t(&item - items.data())];
        frame.art = art >= 0 ? svgWants[size_t(art)].texture : nullptr;
        prepare(item);
        float d = item.key.distance;
        if (std::isnan(d)) {
            d = 0;
            if (item.space == DrawSpace::World && frame.world) {
                Vec3 ref = item.kind == DrawKind::Sphere                    ? item.center
                           : item.kind == DrawKind::Line && item.count      ? l.points(item)[0].position
                           : item.kind == DrawKind::Particles && item.count ? l.particles(item)[0].position
                                                                            : item.image.quad.center();
                d = frame.camera.depthOf(ref);
            }
        }
        distances.push_back(d);
        order.push_back(uint32_t(order.size()));
    }
    frame.art = nullptr;
    svgWants.clear();
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const SortKey& ka = items[a].key;
        const SortKey& kb = items[b].key;
        if (ka.cameraDepth != kb.cameraDepth) return ka.cameraDepth < kb.cameraDepth;
        if (ka.sortingOrder != kb.sortingOrder) return ka.sortingOrder < kb.sortingOrder;
        if (distances[a] != distances[b]) return distances[a] > distances[b];
        return items[a].sequence < items[b].sequence;
    });
    firstDrawn = 0;
    covered = false;
    for (size_t k = order.size(); k-- > 0;)
        if (const Prepared& p = prepared[order[k]]; p.visible && p.coversTarget) {
            firstDrawn = k;
            covered = true;
            break;
        }
    coverCopied = covered && prepared[order[firstDrawn]].straight;
    cutBands();
    for (Prepared& p : prepared)
        if (p.visible) drawerOf(*p.item).bin(p, frame);
    auto job = [this](int i) { drawBand(drawn[size_t(runOrder[size_t(i)])]); };
    pool.run(static_cast<int>(drawn.size()), job);
    endFrame();
    frame.list = nullptr;
}

Rasterizer::Rasterizer(int threads) : impl_(std::make_unique<Impl>(threads)) {}
Rasterizer::~Rasterizer() = default;

void Rasterizer::setThreadCount(int threads) {
    impl_->pool.setThreadCount(threads);
}
int Rasterizer::threadCount() const {
    return impl_->pool.threadCount();
}
BandPool& Rasterizer::workers() {
    return impl_->pool;
}
void Rasterizer::setCacheFrames(int frames) {
    impl_->cacheFrames = std::max(1, frames);
}
size_t Rasterizer::cachedTextCount() const {
    return impl_->texts.cachedCount();
}
std::vector<int> Rasterizer::lastBandRows() const {
    std::vector<int> rows;
    for (int index : impl_->drawn) rows.push_back(impl_->bands[size_t(index)].y0);
    return rows;
}

void Rasterizer::render(const DisplayList& list, const CameraView& camera, RenderTarget& target, bool clear) {
    impl_->frame.camera = camera;
    impl_->frame.camera.pixelWidth = target.width();
    impl_->frame.camera.pixelHeight = target.height();
    impl_->frame.world = true;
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
    impl_->frame.world = false;
    impl_->clearArgb = clear ? std::optional<uint32_t>(premultipliedArgb(*clear)) : std::nullopt;
    impl_->frameRender(list, target);
}

}  // namespace qelt
