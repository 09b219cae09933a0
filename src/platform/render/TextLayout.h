#pragma once
// Text through Pango: shaping by HarfBuzz, fonts found (and fallen back) through fontconfig, so Devanagari
// and Latin both come out right. Sizes are pixels. Safe to call from any thread (one Pango context each).
#include <string_view>
#include <vector>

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

// Where a caret stands before one character: layout units from the layout rect's top-left, y down,
// spanning its line from top to bottom.
struct TextCaretStop {
    float x = 0, top = 0, bottom = 0;
    float baseline = 0;  // of its line
};

class TextLayout {
  public:
    // Preferred width and height (pixels) of the text in the style; widthLimit > 0 wraps at that width.
    static Vec2 measure(std::string_view text, const TextStyle& style, float widthLimit = 0);
    // Glyphs no font could supply (drawn as boxes); 0 when every character found a font.
    static int unknownGlyphs(std::string_view text, const TextStyle& style);
    // Draw the text in `ink` (default white) into `mask` (resized) for a layout rect of width x height
    // units at `scale` mask pixels per unit, aligned and wrapped as the style says. A white mask is
    // coloured by whoever draws it; glyphs of a colour font (emoji) keep their own colours.
    static TextMaskPlacement renderMask(std::string_view text, const TextStyle& style, float width,
                                        float height, float scale, Texture& mask, Color ink = {1, 1, 1, 1});
    // The caret places of a text laid out as renderMask lays it out in a width x height rect: one per
    // character position (Unicode code point), 0..count, from Pango's cursor positions. A position inside a
    // grapheme cluster (a Devanagari conjunct, a vowel sign) takes the place of the cluster's start, so
    // carets always stand between clusters. `stops` is resized and reused.
    static void caretStops(std::string_view text, const TextStyle& style, float width, float height,
                           std::vector<TextCaretStop>& stops);
};

}  // namespace qelt
