#pragma once
// What the EventSystem tells a component under the pointer. A component says which events it takes;
// the EventSystem gives each to the nearest taker above the graphic that was hit.
#include "platform/engine/Math.h"

namespace qelt {

struct PointerEvent {
    Vec2 position;       // screen pixels, origin bottom-left
    Vec2 pressPosition;  // where the press began
    Vec2 delta;          // movement since the last event, screen pixels
    float scroll = 0;    // wheel lines, positive away from the user
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual bool handlesPress() const { return false; }
    virtual bool handlesDrag() const { return false; }
    virtual bool handlesScroll() const { return false; }

    virtual void pointerDown(const PointerEvent&) {}
    virtual void pointerUp(const PointerEvent&) {}
    // Release over the element that was pressed, without a drag in between.
    virtual void pointerClick(const PointerEvent&) {}
    virtual void beginDrag(const PointerEvent&) {}
    virtual void drag(const PointerEvent&) {}
    virtual void endDrag(const PointerEvent&) {}
    virtual void scroll(const PointerEvent&) {}
};

}  // namespace qelt
