/*
 * Turns the mouse state read from Input into calls on PointerHandler components, and keeps the one
 * InputField that has the focus. On a press, update() finds the topmost graphic with raycast(),
 * climbs from it with findHandler() to the components that take presses and drags, and stores them
 * in a static State. Later frames send movement and release to those stored components, whatever
 * lies under the pointer by then. Only the click test and the wheel cast again. Within a frame the
 * press is handled first, then movement, release and wheel, because each step reads state that the
 * earlier ones set.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/Toggle.h"

namespace qelt {

namespace {

// Movement (screen pixels) before a press turns into a drag, so a shaky tap still clicks.
constexpr float kDragThreshold = 10;

// dragCandidate is chosen at the press, while dragTarget stays null until a drag really starts.
// pressCancelled means the press already got its pointerUp from a starting drag; it holds until
// the next press. canvases is scratch space that raycast() refills on each call.
struct State {
    Ref<Component> press, dragCandidate, dragTarget;
    bool dragging = false, pressCancelled = false;
    Vec2 pressPos, lastPos;
    Ref<InputField> focus;
    std::vector<Canvas*> canvases;
};

State& state() {
    static State s;
    return s;
}

PointerHandler* handlerOf(Component* c) {
    return c ? dynamic_cast<PointerHandler*>(c) : nullptr;
}

// Climbs from the graphic's node and returns the first enabled component whose `takes` method says
// yes. Press and drag are looked up separately, so a button inside a scroll view can take the
// press while the scroll view takes the drag.
Component* findHandler(Graphic* g, bool (PointerHandler::*takes)() const) {
    if (!g) return nullptr;
    for (Node* n = &g->node(); n; n = n->parent()) {
        for (auto& c : n->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
                if ((h->*takes)()) return c.get();
        }
        // The root canvas's own node is still searched, but nothing above it, so an event does not
        // leave its canvas.
        if (n->getComponent<Canvas>() && n->getComponent<Canvas>()->isRootCanvas()) break;
    }
    return nullptr;
}

// Does nothing for null or for a component that is no PointerHandler, so callers pass lookup
// results unchecked.
template <class F>
void call(Component* c, const char* what, F fn) {
    if (PointerHandler* h = handlerOf(c)) Engine::guard(*c, what, [&] { fn(*h); });
}

// An enabled root canvas ends the descent, even a world-space one that is not collected. A
// disabled canvas does not end it, so the nodes below are still searched.
void collectCanvases(Node& n, std::vector<Canvas*>& out) {
    if (!n.activeInHierarchy()) return;
    if (auto* c = n.getComponent<Canvas>())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) {
            if (c->effectiveMode() != RenderMode::WorldSpace) out.push_back(c);
            return;
        }
    for (auto& ch : n.children()) collectCanvases(*ch, out);
}

bool isUnder(const Node& n, const Node* ancestor) {
    for (const Node* p = &n; p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

}  // namespace

Graphic* EventSystem::raycast(Vec2 screen) {
    State& s = state();
    s.canvases.clear();
    Engine& e = Engine::instance();
    if (Scene* sc = e.activeScene())
        for (auto& r : sc->roots()) collectCanvases(*r, s.canvases);
    for (auto& r : e.persistentScene().roots()) collectCanvases(*r, s.canvases);
    // Hierarchy order kept within a layer and order; the last canvas is the topmost.
    std::stable_sort(s.canvases.begin(), s.canvases.end(), [](Canvas* a, Canvas* b) {
        bool oa = a->effectiveMode() == RenderMode::ScreenSpaceOverlay;
        bool ob = b->effectiveMode() == RenderMode::ScreenSpaceOverlay;
        // Camera-space canvases sort first, so the reverse walk below meets overlays before them:
        // an overlay of order 0 beats a camera-space canvas of order 5.
        if (oa != ob) return !oa;
        return a->sortingOrder < b->sortingOrder;
    });
    for (auto it = s.canvases.rbegin(); it != s.canvases.rend(); ++it) {
        Canvas* c = *it;
        Vec2 p = c->screenToCanvas(screen);
        Graphic* hit = nullptr;
        // There is no early exit: a later match replaces an earlier one, so the last graphic
        // visited wins. The clip is compared in canvas space, the rect in the node's own space.
        c->forEachGraphic([&](Graphic& g, const Mat4& toCanvas, const Rect* clip) {
            if (!g.raycastTarget) return;
            if (clip && !clip->contains(p)) return;
            // Taking the pointer into node space lets a rotated or scaled graphic be tested
            // against its plain rect.
            Vec3 l = toCanvas.inverseAffine().transformPoint({p.x, p.y, 0});
            Rect r = g.rect();
            if (l.x >= r.x && l.x <= r.xMax() && l.y >= r.y && l.y <= r.yMax()) hit = &g;
        });
        // A graphic without any handler still ends the search, so it shields the canvases beneath
        // it.
        if (hit) return hit;
    }
    return nullptr;
}

void EventSystem::update() {
    State& s = state();
    Vec2 pos = Input::mousePosition();
    PointerEvent ev;
    ev.position = pos;

    if (Input::getMouseButtonDown(0)) {
        Graphic* g = raycast(pos);
        Component* press = findHandler(g, &PointerHandler::handlesPress);
        Component* dragC = findHandler(g, &PointerHandler::handlesDrag);
        s.press = press;
        s.dragCandidate = dragC;
        s.dragTarget = nullptr;
        s.dragging = false;
        s.pressCancelled = false;
        s.pressPos = s.lastPos = pos;
        ev.pressPosition = pos;
        // The focused field loses the focus before the new press is delivered, also when the press
        // lands on nothing. A press on the field itself keeps it.
        if (InputField* f = s.focus.get())
            if (f != press) f->deactivate();
        call(press, "pointerDown", [&](PointerHandler& h) { h.pointerDown(ev); });
        // A control that takes both (a slider) follows the pointer from the first pixel.
        if (dragC && dragC == press) {
            s.dragging = true;
            s.dragTarget = dragC;
            call(dragC, "beginDrag", [&](PointerHandler& h) { h.beginDrag(ev); });
        }
    }

    // The event is built anew each frame, so the press position has to come back from the state.
    ev.pressPosition = s.pressPos;
    if (Input::getMouseButton(0) && pos != s.lastPos) {
        ev.delta = pos - s.lastPos;
        if (!s.dragging && s.dragCandidate) {
            Vec2 d = pos - s.pressPos;
            // Squares are compared to avoid a root: a move of (6, 8) gives 36 + 64 = 100 and just
            // starts the drag.
            if (d.x * d.x + d.y * d.y >= kDragThreshold * kDragThreshold) {
                s.dragging = true;
                s.dragTarget = s.dragCandidate.get();
                call(s.dragTarget.get(), "beginDrag", [&](PointerHandler& h) { h.beginDrag(ev); });
                // The drag belongs to the scroll view now; the button under the finger lets go unclicked.
                if (s.press.get() && s.press.get() != s.dragTarget.get()) {
                    call(s.press.get(), "pointerUp", [&](PointerHandler& h) { h.pointerUp(ev); });
                    s.pressCancelled = true;
                }
            }
        }
        // Also runs in the frame that starts the drag, with only that frame's movement as delta,
        // not the whole way from the press.
        if (s.dragging) call(s.dragTarget.get(), "drag", [&](PointerHandler& h) { h.drag(ev); });
        s.lastPos = pos;
    }

    if (Input::getMouseButtonUp(0)) {
        if (s.dragging) call(s.dragTarget.get(), "endDrag", [&](PointerHandler& h) { h.endDrag(ev); });
        Component* press = s.press.get();
        // A cancelled press had its pointerUp when the drag began, so it gets neither a second one
        // nor a click.
        if (press && !s.pressCancelled) {
            call(press, "pointerUp", [&](PointerHandler& h) { h.pointerUp(ev); });
            // A slider is its own drag target, so dragging it does not count as dragging away.
            bool draggedAway = s.dragging && s.dragTarget.get() != press;
            // The click needs the release to land on the pressed node or a descendant, such as a
            // button's label. pointerUp has run by now and may have disabled the component, hence
            // the check that it is still active.
            Graphic* g = raycast(pos);
            if (!draggedAway && g && isUnder(g->node(), &press->node()) && press->isActiveAndEnabled())
                call(press, "pointerClick", [&](PointerHandler& h) { h.pointerClick(ev); });
        }
        s.press = nullptr;
        s.dragCandidate = nullptr;
        s.dragTarget = nullptr;
        s.dragging = false;
    }

    float wheel = Input::scrollDelta();
    if (wheel != 0) {
        ev.scroll = wheel;
        Component* h = findHandler(raycast(pos), &PointerHandler::handlesScroll);
        call(h, "scroll", [&](PointerHandler& x) { x.scroll(ev); });
    }
}

InputField* EventSystem::focused() {
    return state().focus.get();
}

// The new field is stored before the old one is deactivated, so code run by deactivate() already
// sees the new focus. Setting the same field again deactivates nothing.
void EventSystem::setFocus(InputField* field) {
    State& s = state();
    InputField* old = s.focus.get();
    s.focus = field;
    if (old && old != field) old->deactivate();
}

bool EventSystem::typeText(std::string_view utf8) {
    InputField* f = focused();
    if (!f) return false;
    f->insert(utf8);
    return true;
}

bool EventSystem::setComposition(std::string_view utf8) {
    InputField* f = focused();
    if (!f) return false;
    f->setComposition(utf8);
    return true;
}

// Drops the references without sending pointerUp, endDrag or deactivate.
void EventSystem::reset() {
    State& s = state();
    s.press = s.dragCandidate = s.dragTarget = nullptr;
    s.dragging = s.pressCancelled = false;
    s.focus = nullptr;
}

// The first kind found decides: on a node with a Button, its result is final and a Toggle beside
// it is not tried. No ray is cast, so graphics covering the node do not matter.
bool pressButton(Node& node) {
    if (!node.activeInHierarchy()) return false;
    if (auto* b = node.getComponent<Button>()) return b->press();
    if (auto* t = node.getComponent<Toggle>()) {
        if (!t->isInteractable()) return false;
        t->setIsOn(!t->isOn);
        return true;
    }
    if (auto* f = node.getComponent<InputField>(); f && f->isInteractable()) {
        f->activate();
        return true;
    }
    return false;
}

bool pressButton(std::string_view objectName) {
    Node* n = Engine::instance().find(objectName);
    if (!n) {
        Log::error("cannot press \"" + std::string(objectName) + "\": no active object of that name");
        return false;
    }
    if (!pressButton(*n)) {
        Log::error("cannot press \"" + std::string(objectName) +
                   "\": it has no enabled, interactable Button, Toggle or InputField");
        return false;
    }
    return true;
}

}  // namespace qelt
