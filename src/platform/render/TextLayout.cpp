/*
 * Lays text out with Pango, to measure it, draw it into a texture or find where a caret can stand.
 * Each call makes its own layout from the calling thread's context and sets it up through
 * configure(). Drawing and caret stops then both take their offset from origin(), so carets line
 * up with the drawn text as long as style and rect are the same. Pango counts in units of
 * 1/PANGO_SCALE pixel, and results are converted to float pixels.
 */
#include "platform/render/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/render/TextureNative.h"

namespace qelt {
namespace {

// Pango objects are not to be shared between threads, so each thread keeps its own context.
struct ThreadContext {
    PangoContext* context = nullptr;
    ThreadContext() {
        PangoFontMap* map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        // The context holds its own reference to the font map, so this one can go.
        g_object_unref(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // Unhinted metrics keep a layout's size proportional to its pixel size, so measuring and
        // drawing at any scale agree.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        // Glyph advances stay fractional for the same reason: rounded ones would add up to a
        // different width at each scale.
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~ThreadContext() { g_object_unref(context); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
};

// Built on a thread's first call and released when that thread ends.
PangoContext* threadContext() {
    thread_local ThreadContext tc;
    return tc.context;
}

// Owns one layout for the length of a call. It cannot be copied, since two handles would release
// the same layout twice.
struct LayoutHandle {
    PangoLayout* layout;
    LayoutHandle() : layout(pango_layout_new(threadContext())) {}
    ~LayoutHandle() { g_object_unref(layout); }
    LayoutHandle(const LayoutHandle&) = delete;
    LayoutHandle& operator=(const LayoutHandle&) = delete;
};

// widthPx <= 0: one line per paragraph, no wrapping. heightPx > 0: the rect's height, for text cut at it.
void configure(PangoLayout* layout, std::string_view text, const TextStyle& style, float scale, float widthPx,
               float heightPx, bool wrap) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, style.fontFamily.c_str());
    // The absolute size is in pixels, not points: pixelSize 16 at scale 2 gives 32. It never goes
    // below one pixel.
    pango_font_description_set_absolute_size(desc, std::max(1.0f, style.pixelSize * scale) * PANGO_SCALE);
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // The layout copies the description, so it is freed right after.
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // The length is passed because a string_view need not end in a zero byte.
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (style.lineSpacing != 1) pango_layout_set_line_spacing(layout, style.lineSpacing);
    if (style.ellipsize != TextEllipsize::None && widthPx > 0) {
        // With the default height Pango keeps each paragraph to one line, shortened.
        pango_layout_set_width(layout, static_cast<int>(widthPx * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, style.ellipsize == TextEllipsize::Start    ? PANGO_ELLIPSIZE_START
                                           : style.ellipsize == TextEllipsize::Middle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                      : PANGO_ELLIPSIZE_END);
    } else if (wrap && widthPx > 0) {
        pango_layout_set_width(layout, static_cast<int>(widthPx * PANGO_SCALE));
        // Breaks between words, and inside a word only when it is too long for a line.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (style.clipOverflow && heightPx > 0) {
            // Text taller than its rect keeps its first lines and ends the last one that fits with "…";
            // cut by the rect alone, a bottom-aligned text lost its beginning.
            pango_layout_set_height(layout, static_cast<int>(heightPx * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
    } else {
        // A width of -1 turns wrapping off. Lines are then aligned against the widest one, and
        // origin() places the block in the rect.
        pango_layout_set_width(layout, -1);
    }
    PangoAlignment align = style.align == TextAlign::Left     ? PANGO_ALIGN_LEFT
                           : style.align == TextAlign::Center ? PANGO_ALIGN_CENTER
                                                              : PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, align);
}

// Where the layout's own origin goes inside a w x h rect (top-down pixels), as the style aligns it.
void origin(PangoLayout* layout, const TextStyle& style, float w, float h, float& ox, float& oy,
            PangoRectangle& ink, PangoRectangle& logical) {
    pango_layout_get_extents(layout, &ink, &logical);
    auto px = [](int v) { return float(v) / PANGO_SCALE; };
    ox = 0;
    // With wrapping on, Pango has already aligned the lines within w, so ox stays 0. Otherwise the
    // whole block is moved: 40 wide, centred in 100, starts at 30. Subtracting logical.x cancels
    // any offset Pango put in itself.
    if (!(style.wrap && w > 0)) {
        float lw = px(logical.width);
        ox = style.align == TextAlign::Left ? 0 : style.align == TextAlign::Center ? (w - lw) * 0.5f : w - lw;
        ox -= px(logical.x);
    }
    float lh = px(logical.height);
    // Text taller than the rect gets a negative offset unless it is top-aligned: 50 high at the
    // bottom of 20 starts at -30.
    oy = style.vAlign == TextVAlign::Top ? 0 : style.vAlign == TextVAlign::Middle ? (h - lh) * 0.5f : h - lh;
    oy -= px(logical.y);
}

// Baseline of line `index` from the layout's top, Pango units.
int lineBaseline(PangoLayout* layout, int index) {
    // Walks line by line from the first; an index past the end stops at the last line.
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    for (int i = 0; i < index && pango_layout_iter_next_line(it); ++i) {
    }
    int baseline = pango_layout_iter_get_baseline(it);
    pango_layout_iter_free(it);
    return baseline;
}

}  // namespace

Vec2 TextLayout::measure(std::string_view text, const TextStyle& style, float widthLimit) {
    LayoutHandle h;
    // A positive limit wraps whatever style.wrap says, unless the style ellipsizes. The height of
    // 0 keeps clipOverflow from shortening the text, so its full height is measured.
    configure(h.layout, text, style, 1, widthLimit, 0, widthLimit > 0);
    PangoRectangle logical;
    pango_layout_get_extents(h.layout, nullptr, &logical);
    return {float(logical.width) / PANGO_SCALE, float(logical.height) / PANGO_SCALE};
}

int TextLayout::unknownGlyphs(std::string_view text, const TextStyle& style) {
    LayoutHandle h;
    // No width is given, so neither wrapping nor an ellipsis changes which glyphs are counted.
    configure(h.layout, text, style, 1, 0, 0, false);
    return pango_layout_get_unknown_glyphs_count(h.layout);
}

TextMaskPlacement TextLayout::renderMask(std::string_view text, const TextStyle& style, float width,
                                         float height, float scale, Texture& mask, Color colour) {
    LayoutHandle h;
    float w = width * scale, hgt = height * scale;
    configure(h.layout, text, style, scale, w, hgt, style.wrap);
    PangoRectangle ink, logical;
    float ox, oy;
    origin(h.layout, style, w, hgt, ox, oy, ink, logical);
    auto px = [](int v) { return float(v) / PANGO_SCALE; };
    // The mask starts as the rect and grows to take in ink outside it, on the sides where overflow
    // is to show.
    float x0 = 0, y0 = 0, x1 = w, y1 = hgt;
    if (!style.clipOverflow || style.overflowSideways) {
        x0 = std::min(x0, ox + px(ink.x));
        x1 = std::max(x1, ox + px(ink.x + ink.width));
    }
    if (!style.clipOverflow) {
        y0 = std::min(y0, oy + px(ink.y));
        y1 = std::max(y1, oy + px(ink.y + ink.height));
    }
    // Whole-pixel corners keep the text at the same fraction of a pixel as in the rect. With ink
    // from -5.5 to 103 in a rect 100 wide, x0 becomes -6 and the mask 109 wide.
    x0 = std::floor(x0);
    y0 = std::floor(y0);
    // At least one pixel, even for empty text in an empty rect; past 16384 the right and bottom
    // are cut off.
    int mw = std::clamp(int(std::ceil(x1 - x0)), 1, 16384);
    int mh = std::clamp(int(std::ceil(y1 - y0)), 1, 16384);
    mask.reinitialize(mw, mh);
    cairo_surface_t* surface = textureSurface(mask);
    cairo_t* cr = cairo_create(surface);
    // Drawn opaque: the colour's own alpha is not used.
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, 1);
    cairo_move_to(cr, ox - x0, oy - y0);
    // The context takes on this surface's settings, and the layout must be told, or it would draw
    // from what it computed before.
    pango_cairo_update_context(cr, pango_layout_get_context(h.layout));
    pango_layout_context_changed(h.layout);
    pango_cairo_show_layout(cr, h.layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    mask.markChanged();
    // The mask's corner relative to the rect's, in scaled pixels; negative where ink sticks out to
    // the left or above.
    return {x0, y0, scale};
}

void TextLayout::caretStops(std::string_view text, const TextStyle& style, float width, float height,
                            std::vector<TextCaretStop>& stops) {
    LayoutHandle h;
    configure(h.layout, text, style, 1, width, height, style.wrap);
    PangoRectangle ink, logical;
    float ox, oy;
    origin(h.layout, style, width, height, ox, oy, ink, logical);
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(h.layout, &count);
    // Pango gives one attribute per code point plus one for the end of the text, so empty text
    // still has one stop.
    stops.resize(size_t(std::max(count, 1)));
    int byte = 0;
    for (int i = 0; i < int(stops.size()); ++i) {
        // Inside a cluster no caret can stand, so the stop before it is repeated: for "e" followed
        // by a combining accent, stop 1 equals stop 0. The first and last stops are computed in
        // any case.
        if (i > 0 && i < count - 1 && !attrs[i].is_cursor_position) {
            stops[i] = stops[i - 1];
        } else {
            PangoRectangle strong;
            // Pango takes a byte index here, while stops are counted in code points; byte and i
            // advance together.
            pango_layout_get_cursor_pos(h.layout, byte, &strong, nullptr);
            float top = oy + float(strong.y) / PANGO_SCALE;
            int line = 0, lineX = 0;
            pango_layout_index_to_line_x(h.layout, byte, 0, &line, &lineX);
            stops[i] = {ox + float(strong.x) / PANGO_SCALE, top, top + float(strong.height) / PANGO_SCALE,
                        oy + float(lineBaseline(h.layout, line)) / PANGO_SCALE};
        }
        // Next code point's byte.
        if (byte < int(text.size())) {
            // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: in "aéb" the stops
            // fall at bytes 0, 1, 3 and 4.
            ++byte;
            while (byte < int(text.size()) && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80) ++byte;
        }
    }
}

}  // namespace qelt
