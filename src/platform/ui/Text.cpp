/*
 * Converts the text fields into a TextStyle that drawing and measuring share, so both see the same
 * font, wrapping and spacing. An attached input field draws in two passes around the glyphs.
 */
#include "platform/ui/Text.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/InputField.h"

namespace qelt {

QELT_COMPONENT(Text, t) {
    t.base<Graphic>();
    t.field("text", &Text::text);
    t.field("font", &Text::font);
    t.field("fontSize", &Text::fontSize);
    t.field("fontStyle", &Text::fontStyle);
    t.field("alignment", &Text::alignment);
    t.field("horizontalOverflow", &Text::horizontalOverflow);
    t.field("verticalOverflow", &Text::verticalOverflow);
    t.field("lineSpacing", &Text::lineSpacing);
    t.field("ellipsize", &Text::ellipsize);
}

const TextStyle& Text::style() const {
    TextStyle& s = style_;
    if (s.fontFamily != font) s.fontFamily = font;
    s.pixelSize = float(fontSize);
    s.bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
    s.italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
    s.color = drawColor();
    // Relies on TextAnchor running row by row, three to a row from the upper left: 5 gives column
    // 2 (right) and row 1 (middle).
    int a = int(alignment);
    s.align = a % 3 == 0 ? TextAlign::Left : a % 3 == 1 ? TextAlign::Center : TextAlign::Right;
    s.vAlign = a / 3 == 0 ? TextVAlign::Top : a / 3 == 1 ? TextVAlign::Middle : TextVAlign::Bottom;
    s.wrap = horizontalOverflow == HorizontalWrap::Wrap;
    s.clipOverflow = verticalOverflow == VerticalWrap::Truncate;
    s.overflowSideways = horizontalOverflow == HorizontalWrap::Overflow;
    s.lineSpacing = lineSpacing;
    s.ellipsize = ellipsize;
    return s;
}

void Text::setEditor(InputField* field) {
    if (editor_.get() != field) editor_ = field;
}

void Text::populate(UiDrawContext& ctx) {
    Rect r = rect();
    InputField* editor = editor_.get();
    // editor_ can outlast the pairing: a field that now edits another text, or is switched off,
    // must not draw here.
    if (editor && (editor->textComponent.get() != this || !editor->isActiveAndEnabled())) editor = nullptr;
    if (editor) editor->drawUnderText(ctx, *this, r);
    // Only the glyphs are skipped for an empty text; the editor's passes still run, so a caret can
    // show in an empty field.
    if (!text.empty()) ctx.list.addText(ctx.quad(r), {r.width, r.height}, text, style(), ctx.key);
    if (editor) editor->drawOverText(ctx, *this, r);
}

Vec2 Text::preferredSize() const {
    // Ellipsized text is measured against the width even when it is set to overflow; otherwise the
    // limit passed is 0.
    float limit =
        horizontalOverflow == HorizontalWrap::Wrap || ellipsize != TextEllipsize::None ? rect().width : 0;
    return TextLayout::measure(text, style(), limit);
}

}  // namespace qelt
