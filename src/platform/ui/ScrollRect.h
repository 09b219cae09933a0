#pragma once
// A scroll view: its content moves under a clipped viewport by dragging and by the wheel, kept so the
// content never leaves a gap at either end.
//   { "type": "ScrollRect", "content": "#list", "viewport": "#viewport", "vertical": true,
//     "horizontal": false, "scrollSensitivity": 40 }
// The viewport (the ScrollRect's own node when unset) clips what is drawn and hit below it, exactly as
// a RectMask2D does.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace qelt {

class Node;

class ScrollRect : public Component, public PointerHandler {
  public:
    Ref<Node> content;
    Ref<Node> viewport;
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 40;  // canvas units per wheel line

    // The node that clips: viewport, or this node.
    Node* viewportNode() const;
    // 0 at the bottom of the content, 1 at its top (vertical).
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float t);
    // Moves the content by a canvas-unit offset, then keeps it inside the limits.
    void scrollBy(Vec2 offset);

    bool handlesDrag() const override { return true; }
    bool handlesScroll() const override { return true; }
    void beginDrag(const PointerEvent& e) override;
    void drag(const PointerEvent& e) override;
    void scroll(const PointerEvent& e) override;

  private:
    void clampContent();
    Vec2 dragStartLocal_;
    Vec2 contentStart_;
};

}  // namespace qelt
