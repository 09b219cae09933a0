#pragma once
// The rectangle of a UI node: anchors in the parent's rect, a pivot, a size delta and an anchored
// position. The laid-out rect follows from the parent's rect; a node without a UI parent uses its
// size delta as its size (a canvas sets that from the screen or its scaler).
#include "platform/engine/Math.h"

namespace qelt {

class Node;

class UiRect {
  public:
    explicit UiRect(Node& owner) : owner_(owner) {}

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition;

    // Laid-out rect in the node's own space: origin at the pivot, so x = -pivot.x * width.
    Rect rect() const;
    Vec2 size() const { return {rect().width, rect().height}; }
    // Sets the laid-out size by adjusting the size delta for the current anchors.
    void setSize(Vec2 size);
    // Position of this rect's pivot in the parent's space (what the node's local position is).
    Vec2 localPivotPosition() const;
    // Sets the anchored position so that the pivot lands at `p` in the parent's space.
    void setLocalPivotPosition(Vec2 p);
    // Corners of the laid-out rect in the parent's rect space helpers for layout.
    Rect rectInParent() const;
    bool stretchesX() const { return anchorMin.x != anchorMax.x; }
    bool stretchesY() const { return anchorMin.y != anchorMax.y; }

  private:
    Rect parentRect() const;
    Node& owner_;
};

}  // namespace qelt
