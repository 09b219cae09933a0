/*
 * Draws text items from cached masks. On the calling thread prepare() picks a raster scale, builds
 * a key from what shapes the mask, renders the mask on a cache miss and leaves its pixels and
 * placement in the Prepared. draw() then runs on the band threads and only reads that, through the
 * band's own wrapper of the mask. The cache is changed in prepare() and endFrame() alone, so both
 * must stay off the time the bands are drawing.
 */
#include "platform/render/raster/TextDrawer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace qelt {

namespace {

// Plain glyphs are drawn white, so every pixel of them is grey in premultiplied form.
bool hasColour(const Texture& t) {
    const uint32_t* px = t.argb();
    for (size_t i = 0, n = size_t(t.width()) * t.height(); i < n; ++i) {
        const uint32_t v = px[i], r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
        // One pixel with unequal channels settles it, but a plain mask is read to its end, so
        // prepare() asks only when it has just rendered one.
        if (r != g || g != b) return true;
    }
    return false;
}

}  // namespace

void TextDrawer::prepare(const DrawItem& item, Prepared& p, RasterFrame& f) {
    float w = item.image.layoutSize.x, h = item.image.layoutSize.y;
    if (!f.quadAffine(item.image.quad, w, h, p)) return;
    std::string_view text = f.list->text(item);
    if (text.empty()) return;
    float deviceScale = std::max(std::hypot(p.affine.xx, p.affine.yx), std::hypot(p.affine.xy, p.affine.yy));
    // Quantized so a slowly moving camera does not make a new mask every frame.
    float scale = std::max(0.125f, std::ceil(deviceScale * 8.0f) / 8.0f);
    // Keeps the layout box within 4096 mask pixels on its longer side: a width of 2000 caps the
    // scale at 2.048. The 1 avoids dividing by zero for an empty box.
    scale = std::min(scale, 4096.0f / std::max({w, h, 1.0f}));

    char num[160];
    char* end = num;
    for (float v : {item.pixelSize, item.lineSpacing, w, h, scale}) {
        end = std::to_chars(end, num + sizeof num, v).ptr;
        *end++ = ',';
    }
    *end++ = char('0' + item.bold + 2 * item.italic + 4 * item.wrap + 8 * item.clipOverflow +
                  16 * item.overflowSideways);
    *end++ = char('0' + int(item.align) + 3 * int(item.vAlign));
    *end++ = char('0' + int(item.ellipsize));
    // Whatever changes the rendered mask must be in this key, or two different texts would share
    // one entry; a new style field has to be added here too.
    key_.assign(num, end);
    key_ += f.list->fontFamily(item);
    key_ += '\x1f';
    key_ += text;
    TextStyle style;
    style.fontFamily = f.list->fontFamily(item);
    style.pixelSize = item.pixelSize;
    style.bold = item.bold;
    style.italic = item.italic;
    style.align = item.align;
    style.vAlign = item.vAlign;
    style.wrap = item.wrap;
    style.clipOverflow = item.clipOverflow;
    style.overflowSideways = item.overflowSideways;
    style.lineSpacing = item.lineSpacing;
    style.ellipsize = item.ellipsize;
    auto it = texts_.find(key_);
    if (it == texts_.end()) {
        it = texts_.try_emplace(key_).first;
        it->second.placement = TextLayout::renderMask(text, style, w, h, scale, it->second.mask);
        it->second.colourGlyphs = hasColour(it->second.mask);
    }
    it->second.lastUsed = f.frame;
    p.colourText = it->second.colourGlyphs;
    if (p.colourText && !isWhite(item.color)) {
        // Emoji keep their own colours: the other glyphs are drawn in the text's colour, one entry per
        // colour.
        char ink[16];
        // Alpha stays out of the key because draw() applies it, so a fading emoji text reuses one
        // entry.
        std::snprintf(ink, sizeof ink, "\x1e%02x%02x%02x", to8(item.color.r), to8(item.color.g),
                      to8(item.color.b));
        key_ += ink;
        auto inked = texts_.find(key_);
        // Inserting may rehash and invalidate `it`, so it is not read again until it is replaced
        // below.
        if (inked == texts_.end()) {
            inked = texts_.try_emplace(key_).first;
            inked->second.placement =
                TextLayout::renderMask(text, style, w, h, scale, inked->second.mask, item.color);
        }
        inked->second.lastUsed = f.frame;
        it = inked;
    }
    // Map entries keep their address when the map grows, so pixels handed out for earlier items
    // stay valid.
    p.source = Source::of(it->second.mask);
    p.textScale = it->second.placement.scale;
    p.textX = it->second.placement.x;
    p.textY = it->second.placement.y;
    p.color = item.color;
    // Overflowing text reaches past the quad: widen the rows and columns this item touches.
    float extra = std::max(float(it->second.mask.width()), float(it->second.mask.height())) / scale;
    // Mask size in layout units, then in device pixels: a 400-pixel mask at scale 2, drawn at 1.9,
    // pads each side by 380.
    float pad = extra * std::max(std::hypot(p.affine.xx, p.affine.yx), std::hypot(p.affine.xy, p.affine.yy));
    p.minX -= pad;
    p.maxX += pad;
    p.minY -= pad;
    p.maxY += pad;
    p.visible = true;
}

void TextDrawer::draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& f) {
    const DrawItem& item = *p.item;
    if (item.clipOverflow) {
        // Sideways overflow leaves only top and bottom clipped. The rectangle is in layout units,
        // so it must precede the scaling below.
        const double side = item.overflowSideways ? 1e6 : 0;
        cairo_rectangle(cr, -side, 0, item.image.layoutSize.x + 2 * side, item.image.layoutSize.y);
        cairo_clip(cr);
    }
    double inv = 1.0 / p.textScale;
    // Mask pixel x lands at (x + textX) / textScale: with textX 6 and scale 2, pixel 10 falls on
    // layout 8.
    cairo_scale(cr, inv, inv);
    cairo_translate(cr, p.textX, p.textY);
    BandSource& bs = f.bandSource(band, p.source);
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
    // Only the mask's alpha counts here; its white is ignored.
    cairo_mask(cr, bs.pattern.get());
}

void TextDrawer::endFrame(uint64_t frame, int cacheFrames) {
    // With cacheFrames 2, an entry last used in frame 10 survives frame 12 and goes in frame 13.
    std::erase_if(texts_, [&](const auto& kv) { return frame - kv.second.lastUsed > uint64_t(cacheFrames); });
}

}  // namespace qelt
