#pragma once
// A value between minValue and maxValue set by dragging along the slider's rect (or the handle's area).
// The fill rect's anchors grow with the value and the handle's anchors follow it.
//   { "type": "Slider", "minValue": 0, "maxValue": 1, "wholeNumbers": false, "value": 0.5,
//     "direction": "LeftToRight" | "RightToLeft" | "BottomToTop" | "TopToBottom",
//     "fillRect": "#fill", "handleRect": "#handle", "onValueChanged": [ { "target": ..., "op": ... } ] }
// onValueChanged gets the new value as text ("0.54") and is called only when the value changes.
#include <array>
#include <string>

#include "platform/engine/OperationCall.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiFields.h"

namespace qelt {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
template <>
struct EnumNames<SliderDirection> {
    static constexpr std::array<std::pair<const char*, SliderDirection>, 4> values{
        {{"LeftToRight", SliderDirection::LeftToRight},
         {"RightToLeft", SliderDirection::RightToLeft},
         {"BottomToTop", SliderDirection::BottomToTop},
         {"TopToBottom", SliderDirection::TopToBottom}}};
};

class Slider : public Selectable {
  public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<Node> fillRect;
    Ref<Node> handleRect;
    OperationBinding onValueChanged;

    // Clamped to min..max (rounded with wholeNumbers); notifies onValueChanged when it changed.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // 0..1 along min..max.
    float normalizedValue() const;
    void setNormalizedValue(float t) { setValue(lerp(minValue, maxValue, clamp01(t))); }

    bool handlesDrag() const override { return true; }
    void pointerDown(const PointerEvent& e) override;
    void drag(const PointerEvent& e) override;
    void onEnable() override;

  private:
    float clampValue(float v) const;
    void updateVisuals();
    void moveTo(const PointerEvent& e);
    std::string text_;
};

}  // namespace qelt
