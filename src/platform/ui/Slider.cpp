/*
 * Maps a pointer position to a value and the value to the anchors of the fill and handle. A press
 * or drag goes through moveTo to a 0..1 fraction, then setValue, which clamps, redraws and
 * notifies. Enabling takes a quieter path that clamps and redraws without calling onValueChanged.
 */
#include "platform/ui/Slider.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/Canvas.h"

namespace qelt {

QELT_COMPONENT(Slider, t) {
    t.base<Selectable>();
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("wholeNumbers", &Slider::wholeNumbers);
    t.field("value", &Slider::value);
    t.field("direction", &Slider::direction);
    t.field("fillRect", &Slider::fillRect);
    t.field("handleRect", &Slider::handleRect);
    t.field("onValueChanged", &Slider::onValueChanged);
}

float Slider::clampValue(float v) const {
    // std::clamp needs its bounds in order, and minValue may be the larger: 10 and 0 give the
    // range 0..10.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero below, so it counts as the start.
    if (maxValue == minValue) return 0;
    // Also works for a falling range: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
    return clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::setValueWithoutNotify(float v) {
    value = clampValue(v);
    updateVisuals();
}

void Slider::setValue(float v) {
    float next = clampValue(v);
    // Compared after clamping and rounding, so dragging on past an end, or from 3 to 3.2 with
    // wholeNumbers, notifies nobody.
    if (next == value) return;
    value = next;
    updateVisuals();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(value));
    text_.assign(buf);
    invokeAll(onValueChanged, &text_);
}

void Slider::updateVisuals() {
    float t = normalizedValue();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    if (Node* f = fillRect.get()) {
        UiRect& r = f->ensureRect();
        // Reversed, the fill keeps its far end fixed: t = 0.3 spans 0.7 to 1 instead of 0 to 0.3.
        float a = reverse ? 1 - t : 0, b = reverse ? 1 : t;
        if (vertical)
            r.anchorMin = {0, a}, r.anchorMax = {1, b};
        else
            r.anchorMin = {a, 0}, r.anchorMax = {b, 1};
    }
    if (Node* h = handleRect.get()) {
        UiRect& r = h->ensureRect();
        float p = reverse ? 1 - t : t;
        if (vertical)
            r.anchorMin = {0, p}, r.anchorMax = {1, p};
        else
            r.anchorMin = {p, 0}, r.anchorMax = {p, 1};
    }
}

void Slider::moveTo(const PointerEvent& e) {
    // The handle travels across its parent's rect; without a handle, across the slider itself.
    const Node* area = &node();
    if (Node* h = handleRect.get()) {
        if (h->parent()) area = h->parent();
    } else if (Node* f = fillRect.get()) {
        // With no handle the fill's parent is the area; the slider's own node serves when neither
        // reference is set or the chosen one has no parent.
        if (f->parent()) area = f->parent();
    }
    Canvas* c = Canvas::rootOf(node());
    Vec2 local;
    // A position that cannot be mapped leaves the value as it was.
    if (!c || !area->rect() || !c->screenToLocal(*area, e.position, local)) return;
    Rect r = area->rect()->rect();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    // The rect's origin need not be zero: with y = -50 and height 200, a local y of 0 gives 0.25.
    // Results outside 0..1 are clamped by setNormalizedValue.
    float t = vertical ? (r.height > 0 ? (local.y - r.y) / r.height : 0)
                       : (r.width > 0 ? (local.x - r.x) / r.width : 0);
    if (reverse) t = 1 - t;
    setNormalizedValue(t);
}

void Slider::pointerDown(const PointerEvent& e) {
    Selectable::pointerDown(e);
    if (isInteractable()) moveTo(e);
}

void Slider::drag(const PointerEvent& e) {
    if (isInteractable()) moveTo(e);
}

void Slider::onEnable() {
    Selectable::onEnable();
    value = clampValue(value);
    updateVisuals();
}

}  // namespace qelt
