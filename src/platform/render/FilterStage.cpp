/*
 * Runs pixel filters over a picture in bands of rows and caches the results by chain and size.
 * PictureFilters::filtered finds or makes an entry, has drawInput scale the source into the
 * entry's input texture when needed, then has the entry's FilterStage write to its output texture.
 * Each filter reads what the previous one wrote, so passes run strictly one after another and only
 * the bands inside a pass are parallel.
 */
#include "platform/render/FilterStage.h"

#include <cairo.h>

#include <algorithm>

#include "platform/render/TextureNative.h"

namespace qelt {

const uint32_t* FilterStage::run(BandPool& pool, const uint32_t* input, int width, int height,
                                 FilterChain chain, uint32_t* output) {
    if (chain.empty() || width <= 0 || height <= 0) return input;
    size_t count = size_t(width) * size_t(height);
    const uint32_t* src = input;
    // Rounds up so a partial band is counted: 70 rows make 3 bands, the last covering rows 64 to
    // 69.
    int bands = (height + kBandRows - 1) / kBandRows;
    for (size_t i = 0; i < chain.size(); ++i) {
        bool last = i + 1 == chain.size();
        uint32_t* dst;
        if (last && output) {
            dst = output;
        } else {
            // Alternating buffers keep a pass from writing over the pixels it reads. Three filters
            // with an output write to buffer 0, buffer 1, then output.
            std::vector<uint32_t>& b = buffers_[i % 2];
            if (b.size() != count) b.assign(count, 0);
            dst = b.data();
        }
        PixelFilter* filter = chain[i];
        filter->beginPass(width, height);
        if (filter->preparesRows()) {
            auto prepare = [&](int band) {
                int y0 = band * kBandRows;
                filter->prepareRows(y0, std::min(height, y0 + kBandRows), width, height);
            };
            // Filtering relies on this run returning only once every band is prepared; the lambdas
            // also capture locals by reference.
            pool.run(bands, prepare);
        }
        FilterPass pass{src, dst, width, height};
        auto job = [&](int band) {
            int y0 = band * kBandRows;
            filter->filterRows(pass, y0, std::min(height, y0 + kBandRows));
        };
        pool.run(bands, job);
        src = dst;
    }
    return src;
}

void PictureFilters::drawInput(Entry& e, const std::shared_ptr<Texture>& source) {
    Texture& in = *e.input;
    cairo_surface_t* target = textureSurface(in);
    cairo_t* cr = cairo_create(target);
    // Replaces the old pixels, alpha included; blending would let the previous picture show
    // through transparent parts.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Maps the source rect onto the whole input. For a 400x200 rect at (100,50) and a 200x100
    // input the scale is 0.5, taking (100,50) to (0,0) and (500,250) to (200,100).
    cairo_scale(cr, in.width() / std::max(1e-6f, e.sw), in.height() / std::max(1e-6f, e.sh));
    cairo_translate(cr, -e.sx, -e.sy);
    cairo_set_source_surface(cr, textureSurface(*source), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Averages when shrinking a large photo, so the filters see a clean picture of the drawn size.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, e.sx, e.sy, e.sw, e.sh);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    in.markChanged();
}

std::shared_ptr<Texture> PictureFilters::filtered(BandPool& pool, FilterChain chain,
                                                  const std::shared_ptr<Texture>& source, float sx, float sy,
                                                  float sw, float sh, int width, int height, uint64_t frame) {
    Entry& e = entries_[Key{chain.data(), width, height}];
    // Must be set before the erase below, which spares entries used in this frame and so keeps e
    // valid.
    e.lastUsed = frame;
    if (!e.input) {
        e.input = Texture::create(width, height);
        e.output = Texture::create(width, height);
        // A picture drawn at a new size leaves its old sizes behind: a zooming photo would otherwise
        // keep a frame's worth of buffers for every size it passed through (over 400 MB in an export).
        std::erase_if(entries_, [&](const auto& kv) {
            return kv.first.chain == chain.data() && kv.second.lastUsed != frame;
        });
    }
    // The picture is redrawn only when it or its rect changed; the filters run every frame.
    if (e.source.lock() != source || e.sourceVersion != source->version() || e.sx != sx || e.sy != sy ||
        e.sw != sw || e.sh != sh) {
        e.source = source;
        e.sourceVersion = source->version();
        e.sx = sx, e.sy = sy, e.sw = sw, e.sh = sh;
        drawInput(e, source);
    }
    e.stage.run(pool, e.input->argb(), width, height, chain, e.output->argb());
    e.output->markChanged();
    return e.output;
}

// With keepFrames 2, an entry last used in frame 10 survives frame 12 and goes in frame 13. The
// subtraction is unsigned, so frame must not be lower than an entry's lastUsed.
void PictureFilters::endFrame(uint64_t frame, int keepFrames) {
    std::erase_if(entries_,
                  [&](const auto& kv) { return frame - kv.second.lastUsed > uint64_t(keepFrames); });
}

}  // namespace qelt
