#pragma once
// Inside render/ only: text laid out by Pango into a mask per text, style and scale (cached), drawn in
// its colour through the mask; colour-emoji glyphs keep their own colours.
#include <string>
#include <unordered_map>

#include "platform/render/TextLayout.h"
#include "platform/render/raster/RasterFrame.h"

namespace qelt {

class TextDrawer : public ItemDrawer {
  public:
    void prepare(const DrawItem& item, Prepared& p, RasterFrame& frame) override;
    void draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& frame) override;
    void endFrame(uint64_t frame, int cacheFrames) override;
    size_t cachedCount() const { return texts_.size(); }

  private:
    struct TextEntry {
        Texture mask{1, 1};
        TextMaskPlacement placement;
        bool colourGlyphs = false;  // some glyphs drew in their own colours (a colour emoji font)
        uint64_t lastUsed = 0;
    };
    std::unordered_map<std::string, TextEntry> texts_;
    std::string key_;
};

}  // namespace qelt
