/*
 * Moves a content node inside a viewport node by changing its anchoredPosition, then pulls it back
 * so no gap opens at an edge. Drags, wheel steps and setVerticalNormalizedPosition all end in
 * clampContent, which compares both rects in the viewport's space. beginDrag must run before drag,
 * since it stores the start positions that drag measures from.
 */
#include "platform/ui/ScrollRect.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "platform/ui/Canvas.h"

namespace qelt {

QELT_COMPONENT(ScrollRect, t) {
    t.field("content", &ScrollRect::content);
    t.field("viewport", &ScrollRect::viewport);
    t.field("horizontal", &ScrollRect::horizontal);
    t.field("vertical", &ScrollRect::vertical);
    t.field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

namespace {
// The content's rect in the viewport's space (content is normally a child of the viewport).
Rect contentInViewport(Node& content, Node& view) {
    Rect r = content.rect()->rect();
    Mat4 m;
    // Each parent's matrix goes on the left, and the walk stops before view, whose own matrix
    // would lead out of its space.
    for (Node* p = &content; p && p != &view; p = p->parent()) m = p->transform().localMatrix() * m;
    Vec3 a = m.transformPoint({r.x, r.y, 0}), b = m.transformPoint({r.xMax(), r.yMax(), 0});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}
}  // namespace

Node* ScrollRect::viewportNode() const {
    Node* v = viewport.get();
    return v ? v : &node();
}

void ScrollRect::clampContent() {
    Node* c = content.get();
    Node* v = viewportNode();
    if (!c || !c->rect() || !v->rect()) return;
    Rect cr = contentInViewport(*c, *v), vr = v->rect()->rect();
    Vec2 shift;
    // Content larger than the viewport can leave a gap at only one end, so one branch is enough: a
    // viewport top of 100 and a content top of 90 give a shift of 10.
    if (cr.height <= vr.height)
        shift.y = vr.yMax() - cr.yMax();  // short content sits at the top
    else if (cr.yMax() < vr.yMax())
        shift.y = vr.yMax() - cr.yMax();
    else if (cr.y > vr.y)
        shift.y = vr.y - cr.y;
    if (cr.width <= vr.width)
        shift.x = vr.x - cr.x;
    else if (cr.x > vr.x)
        shift.x = vr.x - cr.x;
    else if (cr.xMax() < vr.xMax())
        shift.x = vr.xMax() - cr.xMax();
    // A locked axis is left where it was, even if the content does not fill the viewport there.
    if (!vertical) shift.y = 0;
    if (!horizontal) shift.x = 0;
    c->rect()->anchoredPosition = c->rect()->anchoredPosition + shift;
}

void ScrollRect::scrollBy(Vec2 offset) {
    Node* c = content.get();
    if (!c || !c->rect()) return;
    if (!horizontal) offset.x = 0;
    if (!vertical) offset.y = 0;
    c->rect()->anchoredPosition = c->rect()->anchoredPosition + offset;
    clampContent();
}

float ScrollRect::verticalNormalizedPosition() const {
    Node* c = content.get();
    Node* v = viewportNode();
    if (!c || !c->rect() || !v->rect()) return 1;
    Rect cr = contentInViewport(*c, *v), vr = v->rect()->rect();
    float range = cr.height - vr.height;
    if (range <= 0) return 1;
    // Content 300 high in a viewport of 100 has range 200; with its bottom 50 below the
    // viewport's, the result is 0.25.
    return clamp01((vr.y - cr.y) / range);
}

void ScrollRect::setVerticalNormalizedPosition(float t) {
    Node* c = content.get();
    Node* v = viewportNode();
    if (!c || !c->rect() || !v->rect()) return;
    Rect cr = contentInViewport(*c, *v), vr = v->rect()->rect();
    float range = cr.height - vr.height;
    if (range <= 0) return;
    // The inverse of the getter: 0.25 of range 200 puts the content's bottom 50 below the
    // viewport's. scrollBy drops the move when vertical is off.
    float wantY = vr.y - clamp01(t) * range;
    scrollBy({0, wantY - cr.y});
}

void ScrollRect::beginDrag(const PointerEvent& e) {
    Node* c = content.get();
    Canvas* k = Canvas::rootOf(node());
    if (!c || !c->rect() || !k) return;
    // Starts from the press position, so movement made before the drag began counts too.
    k->screenToLocal(*viewportNode(), e.pressPosition, dragStartLocal_);
    contentStart_ = c->rect()->anchoredPosition;
}

void ScrollRect::drag(const PointerEvent& e) {
    Node* c = content.get();
    Canvas* k = Canvas::rootOf(node());
    Vec2 local;
    if (!c || !c->rect() || !k || !k->screenToLocal(*viewportNode(), e.position, local)) return;
    // Measured from the start rather than summed per event, so clamping at an edge leaves no drift
    // when the pointer comes back.
    Vec2 d = local - dragStartLocal_;
    Vec2 target = contentStart_ + Vec2{horizontal ? d.x : 0, vertical ? d.y : 0};
    c->rect()->anchoredPosition = target;
    clampContent();
}

void ScrollRect::scroll(const PointerEvent& e) {
    // Wheel away from the user shows what is above, so the content moves down; a row that only moves
    // sideways (the editor's filter chips and effect buttons) turns the wheel into that: away shows
    // what is to the left.
    if (horizontal && !vertical)
        scrollBy({e.scroll * scrollSensitivity, 0});
    else
        scrollBy({0, -e.scroll * scrollSensitivity});
}

}  // namespace qelt
