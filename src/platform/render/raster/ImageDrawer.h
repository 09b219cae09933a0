#pragma once
// Inside render/ only: pictures, nine-slices, fills, solid colours and video frames on a quad. Shrunk
// pictures are drawn from halved copies; picture filters run at the drawn size; a colour multiplies the
// picture at draw time (through its alpha when it is plain white, else over the drawn pixels).
#include <unordered_map>
#include <vector>

#include "platform/render/BandPool.h"
#include "platform/render/FilterStage.h"
#include "platform/render/raster/RasterFrame.h"
#include "platform/render/raster/TintedPicture.h"

namespace qelt {

class ImageDrawer : public ItemDrawer {
  public:
    explicit ImageDrawer(BandPool& pool) : pool_(pool) {}
    void prepare(const DrawItem& item, Prepared& p, RasterFrame& frame) override;
    void draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& frame) override;
    void endFrame(uint64_t frame, int cacheFrames) override;
    // The size prepare() will ask the SVG cache for, for an item drawn from SVG art (`scratch` takes what
    // prepare would set); false for any other item or one that draws nothing.
    static bool svgRasterSize(const DrawItem& item, Prepared& scratch, RasterFrame& frame, int& width,
                              int& height);

  private:
    struct Layout {
        float w = 0, h = 0;     // layout units
        float deviceScale = 0;  // device pixels per layout unit
        float amount = 0;       // fill amount, 0 to 1
    };
    // The item's layout and its place on the target (p's affine and bounds); false when it draws nothing.
    static bool layout(const DrawItem& item, Prepared& p, RasterFrame& f, Layout& l);
    // The pixel size an SVG sprite's art is rasterized at for this layout.
    static void svgSize(const ImageDraw& d, const Layout& l, int& rw, int& rh);
    struct MipEntry {
        std::weak_ptr<Texture> owner;
        uint64_t version = 0;
        std::vector<std::shared_ptr<Texture>> levels;  // kept across versions so a video reuses its buffers
        int valid = 0;
        uint64_t lastUsed = 0;
    };
    std::shared_ptr<Texture> mipLevel(const std::shared_ptr<Texture>& tex, int level, uint64_t frame);

    // Whether `p` (prepared, one piece) is a turned picture our kernel draws; sets it up if so.
    bool prepareTurned(const std::shared_ptr<Texture>& tex, Prepared& p, const RasterFrame& f);
    void drawTurned(Band& band, const Prepared& p) const;

    BandPool& pool_;
    std::unordered_map<const uint32_t*, MipEntry> mips_;
    BorderedCopies bordered_;
    PictureFilters pictureFilters_;
};

}  // namespace qelt
