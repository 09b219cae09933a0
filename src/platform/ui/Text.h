#pragma once
// A text in a UI rect, shaped by Pango (Devanagari and Latin alike), sizes in canvas units.
//   { "type": "Text", "text": "जय श्री राम", "font": "Noto Sans", "fontSize": 40,
//     "fontStyle": "Normal" | "Bold" | "Italic" | "BoldAndItalic", "color": "#ffffff",
//     "alignment": "UpperLeft" ... "LowerRight", "horizontalOverflow": "Wrap" | "Overflow",
//     "verticalOverflow": "Truncate" | "Overflow", "lineSpacing": 1,
//     "ellipsize": "None" | "Start" | "Middle" | "End" }  (one line, cut with "…" to the rect's width)
#include <string>

#include "platform/engine/Ref.h"
#include "platform/render/DisplayList.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"

namespace qelt {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
template <>
struct EnumNames<FontStyle> {
    static constexpr std::array<std::pair<const char*, FontStyle>, 4> values{
        {{"Normal", FontStyle::Normal},
         {"Bold", FontStyle::Bold},
         {"Italic", FontStyle::Italic},
         {"BoldAndItalic", FontStyle::BoldAndItalic}}};
};
enum class HorizontalWrap { Wrap, Overflow };
template <>
struct EnumNames<HorizontalWrap> {
    static constexpr std::array<std::pair<const char*, HorizontalWrap>, 2> values{
        {{"Wrap", HorizontalWrap::Wrap}, {"Overflow", HorizontalWrap::Overflow}}};
};
enum class VerticalWrap { Truncate, Overflow };
template <>
struct EnumNames<VerticalWrap> {
    static constexpr std::array<std::pair<const char*, VerticalWrap>, 2> values{
        {{"Truncate", VerticalWrap::Truncate}, {"Overflow", VerticalWrap::Overflow}}};
};

template <>
struct EnumNames<TextEllipsize> {
    static constexpr std::array<std::pair<const char*, TextEllipsize>, 4> values{
        {{"None", TextEllipsize::None},
         {"Start", TextEllipsize::Start},
         {"Middle", TextEllipsize::Middle},
         {"End", TextEllipsize::End}}};
};

class InputField;

class Text : public Graphic {
  public:
    std::string text;
    std::string font = "DejaVu Sans";
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
    VerticalWrap verticalOverflow = VerticalWrap::Truncate;
    float lineSpacing = 1;
    TextEllipsize ellipsize = TextEllipsize::None;

    // The style the render layer draws with (kept, so building it each frame allocates nothing).
    const TextStyle& style() const;

    void populate(UiDrawContext& ctx) override;
    // Measured size: wrapped at the rect's width unless it overflows horizontally.
    Vec2 preferredSize() const override;
    // Text that overflows vertically may ink beyond its rect.
    bool drawsOutsideRect() const override { return verticalOverflow == VerticalWrap::Overflow; }

    // The input field that edits this text and draws its caret and selection with it (nullptr: none).
    void setEditor(InputField* field);

  private:
    mutable TextStyle style_;
    Ref<InputField> editor_;
};

}  // namespace qelt
