#include "platform/engine/UiRect.h"

#include "platform/engine/Node.h"

namespace qelt {

Rect UiRect::parentRect() const {
    Node* parent = owner_.parent();
    if (parent && parent->rect()) return parent->rect()->rect();
    return {0, 0, 0, 0};
}

Rect UiRect::rect() const {
    Rect p = parentRect();
    float w = (anchorMax.x - anchorMin.x) * p.width + sizeDelta.x;
    float h = (anchorMax.y - anchorMin.y) * p.height + sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

void UiRect::setSize(Vec2 size) {
    Rect p = parentRect();
    sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * p.width,
                 size.y - (anchorMax.y - anchorMin.y) * p.height};
}

// The pivot sits at the anchors' reference point (interpolated by the pivot between the two anchor
// corners) plus the anchored position, in the parent's pivot-centred space.
Vec2 UiRect::localPivotPosition() const {
    Rect p = parentRect();
    float refX = p.x + p.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x);
    float refY = p.y + p.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
    return {refX + anchoredPosition.x, refY + anchoredPosition.y};
}

void UiRect::setLocalPivotPosition(Vec2 pos) {
    Vec2 current = localPivotPosition();
    anchoredPosition = anchoredPosition + (pos - current);
}

Rect UiRect::rectInParent() const {
    Rect r = rect();
    Vec2 p = localPivotPosition();
    return {p.x + r.x, p.y + r.y, r.width, r.height};
}

}  // namespace qelt
