/*
 * Draws pictures in two stages. The prepare stage works out the layout, picks a source (SVG art,
 * sprite texture, bare texture or none), filters or shrinks it, and records source-to-layout
 * pieces in the frame's shared list. The draw stage reads that record for a band and paints
 * through Cairo, or hands a turned picture to the transform kernel. Halved, bordered and filtered
 * copies are cached between frames, and endFrame drops those left unused. An item has to be
 * prepared before it is drawn, as draw relies on the piece range and flags set there.
 */
#include "platform/render/raster/ImageDrawer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/SvgCache.h"

namespace qelt {

// Takes a level of 1 or more, since the result is read from levels[level - 1]. A texture whose own
// mipmaps are current supplies the copy itself; otherwise halved copies are built here on demand,
// each from the one before it.
std::shared_ptr<Texture> ImageDrawer::mipLevel(const std::shared_ptr<Texture>& tex, int level,
                                               uint64_t frame) {
    if (tex->mipmapsCurrent()) return tex->mipmap(std::min(level, tex->mipmapCount()));
    MipEntry& e = mips_[tex->argb()];
    // The map is keyed by pixel address, which a new texture may reuse after an old one is freed,
    // so the owner is compared as well as the version. Resetting valid marks the copies stale but
    // keeps their textures for refilling.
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

namespace {

// One piece laid straight, untinted, unclipped and unfaded: drawn, it is its own pixels over the target's.
bool plain(const DrawItem& item, const Prepared& p) {
    return p.pieceCount == 1 && !p.fill && !p.tintAfter && !p.maskTint && !p.clipped && !p.triCount &&
           item.blend == BlendMode::Alpha && p.color.a >= 1 && p.affine.xy == 0 && p.affine.yx == 0;
}

// Of a plain picture: whether it hides every pixel of the target, opaque.
bool coversTarget(const Prepared& p, const RasterFrame& f) {
    const Piece& pc = f.pieces[p.pieceFirst];
    // A negative scale mirrors the picture and swaps its edges, hence the min and max when these
    // are compared.
    const double xa = p.affine.xx * pc.dx + p.affine.x0, xb = p.affine.xx * (pc.dx + pc.dw) + p.affine.x0;
    const double ya = p.affine.yy * pc.dy + p.affine.y0, yb = p.affine.yy * (pc.dy + pc.dh) + p.affine.y0;
    return std::min(xa, xb) <= 0 && std::max(xa, xb) >= f.targetWidth && std::min(ya, yb) <= 0 &&
           std::max(ya, yb) >= f.targetHeight;
}

// Of a plain picture: whether it lands pixel for pixel on whole target pixels, and where
// (Prepared::straight).
bool laidStraight(Prepared& p, const RasterFrame& f) {
    // Scale errors are multiplied by the target's size before the comparison, so the limit is on
    // the drift across the whole target. At 1920 pixels wide, kx may differ from 1 by only about
    // 0.000002. A mirrored picture has a negative kx and fails here.
    constexpr double kTolerance = 1.0 / 256;
    const Piece& pc = f.pieces[p.pieceFirst];
    // Source pixels per device pixel, and the source position of device pixel 0.
    const double kx = pc.sw / (pc.dw * p.affine.xx), ky = pc.sh / (pc.dh * p.affine.yy);
    // Device pixel 0 is taken back to layout units, then into the piece, then to source pixels.
    // With xx = 2, x0 = 10, dx = 0, sx = 0, dw = 50 and sw = 100 this gives -5 * 2 = -10, so
    // device pixel 10 shows source pixel 0.
    const double sx = pc.sx + (-p.affine.x0 / p.affine.xx - pc.dx) * (pc.sw / pc.dw);
    const double sy = pc.sy + (-p.affine.y0 / p.affine.yy - pc.dy) * (pc.sh / pc.dh);
    const double ox = std::round(sx), oy = std::round(sy);
    if (std::fabs(kx - 1) * f.targetWidth > kTolerance || std::fabs(ky - 1) * f.targetHeight > kTolerance ||
        std::fabs(sx - ox) > kTolerance || std::fabs(sy - oy) > kTolerance)
        return false;
    // The drawn rect's edges on whole pixels (or off the target), so no pixel is partly covered.
    const double x0 = std::max(0.0, p.affine.xx * pc.dx + p.affine.x0);
    const double x1 = std::min(double(f.targetWidth), p.affine.xx * (pc.dx + pc.dw) + p.affine.x0);
    const double y0 = std::max(0.0, p.affine.yy * pc.dy + p.affine.y0);
    const double y1 = std::min(double(f.targetHeight), p.affine.yy * (pc.dy + pc.dh) + p.affine.y0);
    const double rx0 = std::round(x0), rx1 = std::round(x1), ry0 = std::round(y0), ry1 = std::round(y1);
    // The last two tests reject a rect that has no pixels left after clamping to the target.
    if (std::fabs(x0 - rx0) > kTolerance || std::fabs(x1 - rx1) > kTolerance ||
        std::fabs(y0 - ry0) > kTolerance || std::fabs(y1 - ry1) > kTolerance || rx0 >= rx1 || ry0 >= ry1)
        return false;
    // Every pixel shown inside the picture itself (no edge padding).
    if (rx0 + ox < pc.sx - kTolerance || ry0 + oy < pc.sy - kTolerance ||
        rx1 + ox > pc.sx + pc.sw + kTolerance || ry1 + oy > pc.sy + pc.sh + kTolerance || rx0 + ox < 0 ||
        ry0 + oy < 0 || rx1 + ox > p.source.width || ry1 + oy > p.source.height)
        return false;
    // An offset from device to source: target pixel (x, y) shows source pixel (x + copyX, y +
    // copyY).
    p.copyX = int(ox);
    p.copyY = int(oy);
    p.pixelX0 = int(rx0), p.pixelX1 = int(rx1), p.pixelY0 = int(ry0), p.pixelY1 = int(ry1);
    return true;
}

}  // namespace

bool ImageDrawer::layout(const DrawItem& item, Prepared& p, RasterFrame& f, Layout& l) {
    const ImageDraw& d = item.image;
    const Sprite* sprite = d.sprite.get();
    // Layout size: given, or the quad's own edges.
    l.w = d.layoutSize.x, l.h = d.layoutSize.y;
    if (l.w <= 0 || l.h <= 0) {
        // World quads are measured in units and converted to sprite pixels, so one 2 units wide at
        // 100 pixels per unit lays out 200 wide. Screen quads keep their own lengths.
        float unit = d.quad.space == DrawSpace::World ? (sprite ? sprite->pixelsPerUnit : 100.0f) : 1.0f;
        l.w = (d.quad.corner(2) - d.quad.corner(1)).length() * unit;
        l.h = (d.quad.corner(1) - d.quad.corner(0)).length() * unit;
    }
    if (!f.quadAffine(d.quad, l.w, l.h, p)) return false;
    // The square root of the determinant is the mean scale by area. Rotation does not change it,
    // and scales of 2 and 8 give 4.
    l.deviceScale = std::sqrt(std::fabs(p.affine.xx * p.affine.yy - p.affine.xy * p.affine.yx));
    l.amount = clamp01(d.fillAmount);
    return d.type != ImageType::Filled || l.amount > 0;
}

// Sliced art is rasterized at its own size times the border scale, not at the quad's size, because
// its corners are not stretched with the quad. Other art takes the size it is drawn at, with the
// same letterboxing as prepare.
void ImageDrawer::svgSize(const ImageDraw& d, const Layout& l, int& rw, int& rh) {
    const Sprite& sprite = *d.sprite;
    if (d.type == ImageType::Sliced) {
        float k = l.deviceScale * d.borderScale;
        rw = int(std::lround(sprite.rect.width * k));
        rh = int(std::lround(sprite.rect.height * k));
    } else {
        const float aspect = sprite.rect.width / std::max(1e-6f, sprite.rect.height);
        float fw = l.w, fh = l.h;
        // The side with room to spare shrinks: a 200 by 100 layout with aspect 1 gives a width of
        // 100.
        if (d.preserveAspect) (l.w / l.h > aspect) ? fw = l.h* aspect : fh = l.w / aspect;
        rw = int(std::lround(fw * l.deviceScale));
        rh = int(std::lround(fh * l.deviceScale));
    }
}

// Shares layout and svgSize with prepare so that art rendered ahead matches the size prepare
// expects. On false, width and height are left unset.
bool ImageDrawer::svgRasterSize(const DrawItem& item, Prepared& scratch, RasterFrame& f, int& width,
                                int& height) {
    const Sprite* sprite = item.image.sprite.get();
    Layout l;
    if (!sprite || !sprite->isSvg() || !layout(item, scratch, f, l)) return false;
    svgSize(item.image, l, width, height);
    return true;
}

// The order matters: filters and halving replace both the texture and its source rect, so they
// come before the source and pieces are recorded. The early returns leave p.visible untouched; it
// is set once there are pieces to refer to.
void ImageDrawer::prepare(const DrawItem& item, Prepared& p, RasterFrame& f) {
    const ImageDraw& d = item.image;
    const Sprite* sprite = d.sprite.get();
    Layout l;
    if (!layout(item, p, f, l)) return;
    const float w = l.w, h = l.h, deviceScale = l.deviceScale, amount = l.amount;
    ImageType type = d.type;

    // Picture: sprite (texture or SVG), bare texture, or none (a solid).
    std::shared_ptr<Texture> tex;
    float sx = 0, sy = 0, sw = 0, sh = 0;  // source rect, top-down pixels
    float borderToSource = 1;              // source pixels per sprite border pixel
    float aspect = w / h;
    if (sprite && sprite->isSvg()) {
        aspect = sprite->rect.width / std::max(1e-6f, sprite->rect.height);
        int rw, rh;
        svgSize(d, l, rw, rh);
        // Rendered ahead with the frame's other new art, when the rasterizer did.
        tex = f.art ? f.art : SvgCache::shared().raster(sprite->svgPath, rw, rh);
        if (tex) {
            sw = float(tex->width());
            sh = float(tex->height());
            // Borders are given in sprite pixels, so art rasterized at twice the sprite's width
            // has 2 source pixels per border pixel.
            borderToSource = sw / std::max(1e-6f, sprite->rect.width);
        }
    } else if (sprite && sprite->texture) {
        tex = sprite->texture;
        sx = sprite->rect.x;
        sw = sprite->rect.width;
        sh = sprite->rect.height;
        // Sprite rects count up from the bottom, while the source rect counts down from the top.
        // In a texture 256 high, a rect at y = 0 with height 64 starts at row 192.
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
    // A sprite without a picture draws nothing; falling through would paint it as a solid
    // rectangle.
    if (sprite && !tex) return;  // an SVG that failed to load was logged once by the cache

    // The drawn rect, letterboxed inside the layout rect when keeping the picture's aspect.
    p.fx = 0, p.fy = 0, p.fw = w, p.fh = h;
    if (d.preserveAspect && type != ImageType::Sliced && tex) {
        // A layout wider than the picture gets bars at the sides: 200 by 100 with aspect 1 gives
        // fw = 100 and fx = 50.
        if (w / h > aspect) {
            p.fw = h * aspect;
            p.fx = (w - p.fw) * 0.5f;
        } else {
            p.fh = w / aspect;
            p.fy = (h - p.fh) * 0.5f;
        }
    }
    p.color = d.color;
    // A full amount needs no clip, so such an item can still qualify for the plain and turned
    // paths below.
    p.fill = type == ImageType::Filled && amount < 1;

    if (tex && !d.filters.empty() && type != ImageType::Sliced && sw > 0 && sh > 0) {
        // The filters see the picture at the size it is drawn, so a look is the same at every target size.
        int fw = std::clamp(int(std::lround(p.fw * deviceScale)), 1, 4096);
        int fh = std::clamp(int(std::lround(p.fh * deviceScale)), 1, 4096);
        tex = pictureFilters_.filtered(pool_, d.filters, tex, sx, sy, sw, sh, fw, fh, f.frame);
        // The filtered picture is already the drawn region at its drawn size, so the source rect
        // becomes the whole of it.
        sx = 0, sy = 0, sw = float(fw), sh = float(fh);
    }

    // SVG art is already rasterized for its drawn size, and slices measure their borders in
    // full-size source pixels, so neither is halved.
    if (tex && type != ImageType::Sliced && !(sprite && sprite->isSvg()) && sw > 0 && sh > 0) {
        // Target pixels per source pixel, averaged over both axes. A 1024-pixel square drawn at
        // 200 has g = 0.195, which doubles to 0.39 and then 0.78, so level 2 is used, 256 pixels
        // wide. The loop also stops at level 8 or once a side falls below 4.
        float g = deviceScale * std::sqrt((p.fw / sw) * (p.fh / sh));
        int level = 0;
        for (int w2 = tex->width(), h2 = tex->height(); g < 0.5f && level < 8 && w2 >= 4 && h2 >= 4;
             w2 /= 2, h2 /= 2, g *= 2)
            ++level;
        if (level > 0) {
            auto lv = mipLevel(tex, level, f.frame);
            // The ratio comes from the copy's real size, since mipLevel may return a lower level
            // than asked for and odd sizes do not halve exactly.
            float kx = float(lv->width()) / tex->width(), ky = float(lv->height()) / tex->height();
            sx *= kx;
            sw *= kx;
            sy *= ky;
            sh *= ky;
            tex = lv;
        }
    }
    if (tex) {
        p.source = Source::of(*tex);
        // White-only pictures serve as a mask that the colour is poured through; others are drawn
        // as they are and tinted afterwards. A white colour needs neither.
        if (!isWhite(d.color)) (tex->whiteOnly() ? p.maskTint : p.tintAfter) = true;
    }
    // Pieces from different items share one vector, so the item keeps an index and a count; a
    // pointer would dangle when the vector grows.
    p.pieceFirst = uint32_t(f.pieces.size());
    const SpriteBorder& b = d.border.any() ? d.border : sprite ? sprite->border : d.border;
    if (type == ImageType::Sliced && sprite && b.any() && tex) {
        float L = b.left * d.borderScale, R = b.right * d.borderScale;
        float T = b.top * d.borderScale, B = b.bottom * d.borderScale;
        // Borders too wide for the layout shrink in proportion: 30 + 30 in a width of 40 scales by
        // 2/3 to 20 + 20, leaving a centre of zero width.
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
        // The source cuts use the unshrunk borders, so a shrunken corner still shows its whole
        // artwork, squeezed.
        float sxs[4] = {sx, sx + b.left * borderToSource, sx + sw - b.right * borderToSource, sx + sw};
        float sys[4] = {sy, sy + b.top * borderToSource, sy + sh - b.bottom * borderToSource, sy + sh};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                if (r == 1 && c == 1 && !d.fillCenter) continue;
                Piece pc{dxs[c], dys[r], dxs[c + 1] - dxs[c], dys[r + 1] - dys[r],
                         sxs[c], sys[r], sxs[c + 1] - sxs[c], sys[r + 1] - sys[r]};
                // Empty slices are dropped here, which also keeps draw from dividing by a zero
                // width or height.
                if (pc.dw > 0 && pc.dh > 0 && pc.sw > 0 && pc.sh > 0) f.pieces.push_back(pc);
            }
    } else {
        f.pieces.push_back({p.fx, p.fy, p.fw, p.fh, sx, sy, sw, sh});
    }
    p.pieceCount = uint32_t(f.pieces.size()) - p.pieceFirst;
    p.visible = true;
    // Has to follow the piece and tint setup, as it reads the piece and clears the tint flags. A
    // turned picture cannot be straight, so the tests below are skipped.
    if (tex && prepareTurned(tex, p, f)) return;
    if (tex && plain(item, p)) {
        p.straight = laidStraight(p, f);
        // Covering the target by geometry is not enough: a see-through pixel would still show what
        // lies beneath.
        p.coversTarget = coversTarget(p, f) && tex->opaque();
        // A straight picture with see-through tiles is drawn tile by tile, skipping those.
        if (p.straight && !p.coversTarget) {
            const auto* tiles = tex->settledSeeThroughTiles();
            // The tile list is attached only when at least one tile is marked, as otherwise there
            // is nothing to skip.
            if (tiles && std::find(tiles->begin(), tiles->end(), uint8_t(1)) != tiles->end()) {
                p.seeThroughTiles = tiles;
                p.tilesAcross = tex->tilesAcross();
            }
        }
    }
}

namespace {

// Leaves the filled part as a clip on cr, which draw does not lift before it returns.
void fillClip(cairo_t* cr, const Prepared& p) {
    const ImageDraw& d = p.item->image;
    float a = clamp01(d.fillAmount);
    switch (d.fillMethod) {
        case FillMethod::Horizontal:
            // Origin 1 fills from the right, other values from the left. An amount of 0.25 on a
            // width of 200 covers 150 to 200 or 0 to 50.
            if (d.fillOrigin == 1)
                cairo_rectangle(cr, p.fx + p.fw * (1 - a), p.fy, p.fw * a, p.fh);
            else
                cairo_rectangle(cr, p.fx, p.fy, p.fw * a, p.fh);
            break;
        case FillMethod::Vertical:
            // Layout y runs downward, so origin 1 grows from the top and other values from the
            // bottom.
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
            // The full diagonal is twice the distance from centre to corner, so the wedge's arc
            // stays outside the rect and only its straight sides cut the picture.
            double r = std::hypot(p.fw, p.fh);
            cairo_move_to(cr, cx, cy);
            // With y pointing down, increasing angles turn clockwise. From the bottom origin, a
            // quarter fill runs from pi / 2 to pi and shows the lower left quarter.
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

}  // namespace

// Accepts one unclipped piece under a rotation or skew that shows the whole texture, because the
// bordered copy is made from the entire picture. On false the item stays with the Cairo path in
// draw.
bool ImageDrawer::prepareTurned(const std::shared_ptr<Texture>& tex, Prepared& p, const RasterFrame& f) {
    if (p.pieceCount != 1 || p.fill || p.clipped || p.triCount || (p.affine.xy == 0 && p.affine.yx == 0))
        return false;
    const Piece& pc = f.pieces[p.pieceFirst];
    if (pc.sx != 0 || pc.sy != 0 || pc.sw != float(tex->width()) || pc.sh != float(tex->height()))
        return false;
    // Padded by Cairo and cut to its rect, or faded into a clear border by the kernel: the same pixels
    // only when the picture's own edges are clear.
    if (!bordered_.of(tex, f.frame).clearEdges) return false;
    // Device pixels -> layout units -> picture pixels.
    cairo_matrix_t toLayout = p.affine, m;
    if (cairo_matrix_invert(&toLayout) != CAIRO_STATUS_SUCCESS) return false;
    const double kx = pc.sw / pc.dw, ky = pc.sh / pc.dh;
    cairo_matrix_t toSource;
    cairo_matrix_init(&toSource, kx, 0, 0, ky, pc.sx - pc.dx * kx, pc.sy - pc.dy * ky);
    // Cairo applies the first operand first: device to layout, then layout to picture.
    cairo_matrix_multiply(&m, &toLayout, &toSource);
    // drawTurned reads these by position, so this order and its indices have to change together.
    const double values[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    std::copy_n(values, 6, p.toPicture);
    // The kernel multiplies by the colour, whichever way Cairo would have applied it.
    p.turned = true;
    p.tintAfter = p.maskTint = false;
    return true;
}

void ImageDrawer::drawTurned(Band& band, const Prepared& p) const {
    // Looks up the copy that prepareTurned had made, by the address of the same pixels.
    const BorderedCopy* pic = bordered_.find(p.source.data);
    if (!pic) return;
    cairo_surface_t* s = band.surface.get();
    // Cairo requires a flush before its pixels are touched directly, and the mark_dirty at the end
    // tells it they have changed.
    cairo_surface_flush(s);
    PixelRect dest{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)),
                   cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                   cairo_image_surface_get_stride(s) / 4};
    // Band pixel (x, y) is device pixel (x, y + band.y0).
    const double* m = p.toPicture;
    // Moving the origin down by band.y0 rows adds the y column of the matrix times that offset:
    // with m[2] = 0.5 and a band starting at row 64, the x translation grows by 32.
    const Affine toPicture{m[0], m[1], m[2], m[3], m[4] + m[2] * band.y0, m[5] + m[3] * band.y0};
    // The item's bounds are shifted into band rows and widened by a pixel for its soft edges.
    drawTransformed(dest, int(std::floor(p.minX)) - 1, int(std::floor(p.minY)) - band.y0 - 1,
                    int(std::ceil(p.maxX)) + 1, int(std::ceil(p.maxY)) - band.y0 + 1, pic->picture(),
                    toPicture, premultipliedArgb(p.color), p.item->blend == BlendMode::Additive);
    cairo_surface_mark_dirty(s);
}

void ImageDrawer::draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& f) {
    if (p.turned) return drawTurned(band, p);
    if (p.fill) fillClip(cr, p);
    // With no picture, the drawn rect is filled with the colour, under the fill clip if there is
    // one.
    if (!p.source.data) {
        cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a);
        cairo_rectangle(cr, p.fx, p.fy, p.fw, p.fh);
        cairo_fill(cr);
        return;
    }
    BandSource& bs = f.bandSource(band, p.source);
    // Repeats the edge pixels outward, so sampling at the picture's border does not blend in
    // transparency.
    cairo_pattern_set_extend(bs.pattern.get(), CAIRO_EXTEND_PAD);
    // Drawn for a tint afterwards, the picture goes down as it is; the tint carries the alpha.
    float alpha = p.tintAfter ? 1.0f : clamp01(p.color.a);
    for (uint32_t i = 0; i < p.pieceCount; ++i) {
        const Piece& pc = f.pieces[p.pieceFirst + i];
        cairo_matrix_t pm;
        double kx = pc.sw / pc.dw, ky = pc.sh / pc.dh;
        // A pattern matrix maps from drawing space to the picture. With dx = 10, dw = 20, sx = 0
        // and sw = 40, kx is 2, so x = 10 reads source 0 and x = 30 reads source 40.
        cairo_matrix_init(&pm, kx, 0, 0, ky, pc.sx - pc.dx * kx, pc.sy - pc.dy * ky);
        cairo_pattern_set_matrix(bs.pattern.get(), &pm);
        cairo_rectangle(cr, pc.dx, pc.dy, pc.dw, pc.dh);
        if (p.maskTint) {
            // The save and restore confine the clip to this piece; without them the next slice
            // would be cut by the one before.
            cairo_save(cr);
            cairo_clip(cr);
            cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a);
            cairo_mask(cr, bs.pattern.get());
            cairo_restore(cr);
            continue;
        }
        cairo_set_source(cr, bs.pattern.get());
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            // A Cairo fill takes no separate alpha, so the rectangle becomes a clip and the
            // picture is painted through it.
            cairo_save(cr);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        }
    }
}

void ImageDrawer::endFrame(uint64_t frame, int cacheFrames) {
    // With cacheFrames = 10, a copy last used in frame 100 survives frame 110 and goes in frame
    // 111. The subtraction is unsigned, so frame numbers must not run backwards.
    std::erase_if(mips_, [&](const auto& kv) { return frame - kv.second.lastUsed > uint64_t(cacheFrames); });
    bordered_.endFrame(frame, cacheFrames);
    pictureFilters_.endFrame(frame, cacheFrames);
}

}  // namespace qelt
