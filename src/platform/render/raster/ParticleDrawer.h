#pragma once
// Inside render/ only: camera-facing billboards, thousands per frame. Each particle is sorted into the
// bands it touches while it is projected, so a band looks only at its own particles. A small particle is
// a stamp: the picture drawn once at a size step (2^(1/8)) and turn step, kept, and composited at whole
// pixels with the particle's colour (a white picture through pixman, as a mask; a coloured one by our own
// kernel, channel by channel); large or clipped particles are drawn at their exact place, size and turn,
// by our own bilinear kernel where the whole picture is clear along its edges, else by Cairo. Large
// particles of a soft or magnified picture are drawn so into a copy of the band at a half or a quarter of
// its resolution, then scaled up onto it: their cost is in pixels drawn.
#include <vector>

#include "platform/render/BandPool.h"
#include "platform/render/raster/RasterFrame.h"
#include "platform/render/raster/TintedPicture.h"

namespace qelt {

class ParticleDrawer : public ItemDrawer {
  public:
    // Particles up to this many pixels across are stamped.
    static constexpr float kStampMax = 64;

    explicit ParticleDrawer(BandPool& pool);
    void prepare(const DrawItem& item, Prepared& p, RasterFrame& frame) override;
    void draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& frame) override;
    bool drawsInDevice() const override { return true; }
    void beginFrame() override;
    void bin(Prepared& p, const RasterFrame& frame) override;
    void endFrame(uint64_t frame, int cacheFrames) override;

  private:
    struct Splat {
        float x, y;           // device pixels
        float width, height;  // device pixels
        float rotation;       // degrees counter-clockwise
        Color color;
        Rect uv;
        int32_t stamp;  // -1: drawn by Cairo
        int x0, y0;     // stamp: top-left pixel; else x0 is its layer scale, y0 whether drawWhole draws it
        int16_t level, turn;   // stamp: its size and turn steps
        int16_t unit0, unit1;  // the units of rows it reaches; unit0 > unit1: not drawn
        uint32_t argb;         // the colour, premultiplied
    };
    struct Stamp {
        std::vector<uint32_t> pixels;  // a8 (white pictures) or premultiplied ARGB, rows packed
        PixmanPtr image;               // a white picture's pixels as pixman's mask
        int width = 0, height = 0;
        bool alphaOnly = false;  // an a8 mask of a white picture
        uint64_t lastUsed = 0;
        int32_t set = -1, slot = -1;  // where it is listed; set -1: a free stamp
    };
    // The stamps of one picture (a texture's version and a sheet frame), by size step and turn step.
    struct StampSet {
        std::weak_ptr<Texture> owner;
        const uint32_t* data = nullptr;  // nullptr: a free set
        uint64_t version = 0;
        Rect uv;
        std::vector<int32_t> slots;  // kLevels x kTurns stamp indices, -1 where none is made yet
        uint64_t lastUsed = 0;
    };

    // What a band needs to draw one particle, packed so a band reads its list front to back.
    struct Blit {
        int32_t x0,
            y0;  // not a stamp: the layer scale (1: straight into the band), and whether drawWhole draws it
        int32_t stamp;   // < 0: -1 - the splat's index, drawn by Cairo
        uint32_t color;  // premultiplied ARGB (alpha-only stamps: the source; else the channel factors)
    };

    int32_t setFor(const std::shared_ptr<Texture>& tex, Rect uv, uint64_t frame);
    int32_t stampFor(const std::shared_ptr<Texture>& tex, int32_t set, bool white, const Splat& s,
                     uint64_t frame);
    // Projects particles [from, to) of the item into their splats, with their colours and bands (a pool
    // job; touches nothing shared).
    void project(const DrawItem& item, const RasterFrame& f, bool round, bool stamped, size_t from,
                 size_t to);
    // `toTarget` maps device pixels to the pixels of `cr`'s surface.
    void drawWithCairo(cairo_t* cr, const cairo_matrix_t& toTarget, Band& band, const Prepared& p,
                       const Splat& s, const RasterFrame& f);
    // A whole picture by our own kernel, into a layer of `scale` (a soft picture, white or in white) or
    // straight into the band at scale 1 (a coloured picture in a colour, clear along its edges).
    void drawWhole(PixelRect dest, int scale, const cairo_matrix_t& toDest, const Prepared& p,
                   const Splat& s);
    static Band::Layer& layerOf(Band& band, int scale);
    void composite(Band& band, const Stamp& stamp, const Blit& b, BlendMode blend);

    BandPool& pool_;
    std::shared_ptr<Texture> softSpot_;
    uint32_t projectFirst_ = 0;
    Source projectSource_;
    std::vector<Splat> splats_;
    // Per particle item: bandCount + 1 offsets into binned_ (from Prepared::pieceFirst), one per band slot.
    std::vector<uint32_t> binStarts_;
    std::vector<Blit> binned_;
    std::vector<uint32_t> binCursor_;
    std::vector<Stamp> stamps_;
    std::vector<int32_t> freeStamps_;
    std::vector<StampSet> sets_;
    BorderedCopies bordered_;  // soft pictures for drawWhole
    PixmanPtr validator_;  // a 1x1 target: stamps are validated on the main thread before bands share them
    uint32_t validatorPixel_ = 0;
};

}  // namespace qelt
