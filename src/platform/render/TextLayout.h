#pragma once
// Text through Pango: shaping by HarfBuzz, fonts found (and fallen back) through fontconfig, so Devanagari
// and Latin both come out right. Sizes are pixels. Safe to call from any thread (one Pango context each).
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/render/DisplayList.h"
#include "platform/render/Texture.h"

namespace qelt {

// Where a rendered text mask sits: its top-left corner relative to the layout rect's top-left, in mask
// pixels.
struct TextMaskPlacement {
    float x = 0, y = 0;
    float scale = 1;  // mask pixels per layout unit
};

class TextLayout {
  public:
    // Preferred width and height (pixels) of the text in the style; widthLimit > 0 wraps at that width.
    static Vec2 measure(std::string_view text, const TextStyle& style, float widthLimit = 0);
    // Glyphs no font could supply (drawn as boxes); 0 when every character found a font.
    static int unknownGlyphs(std::string_view text, const TextStyle& style);
    // Draw the text in white into `mask` (resized) for a layout rect of width x height units at `scale`
    // mask pixels per unit, aligned and wrapped as the style says. Colour is applied by whoever draws the
    // mask.
    static TextMaskPlacement renderMask(std::string_view text, const TextStyle& style, float width,
                                        float height, float scale, Texture& mask);
};

}  // namespace qelt
