/*
 * Sets up a small UI scene and drives it by feeding input by hand and stepping one frame at a
 * time. A test calls freshEngine first: it resets engine and event state and creates the scene to
 * which makeCanvas adds its root, and uiChild then hangs nodes below that. The pointer helpers
 * feed the position before the button, then run a frame.
 */
#include "UiTestSupport.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/EventSystem.h"

namespace qelt::test {

QELT_COMPONENT(CallCounter, t) {
    t.op("Hit", &CallCounter::Hit);
    t.op("Value", &CallCounter::Value);
}

void freshEngine(int width, int height) {
    Engine::reset();
    EventSystem::reset();
    Screen::setSize(width, height);
    Engine::instance().createScene("ui test");
}

Canvas* makeCanvas(const std::string& name, RenderMode mode) {
    Node* n = Engine::instance().activeScene()->addRoot(name);
    n->ensureRect();
    auto* c = n->addComponent<Canvas>();
    c->renderMode = mode;
    c->layoutRoot();
    return c;
}

Node* uiChild(Node* parent, const std::string& name, Vec2 size, Vec2 pos, Vec2 anchorMin, Vec2 anchorMax,
              Vec2 pivot) {
    Node* n = parent->addChild(name);
    UiRect& r = n->ensureRect();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.sizeDelta = size;
    r.anchoredPosition = pos;
    return n;
}

std::shared_ptr<Texture> solidTexture(int w, int h, Color32 c) {
    auto t = Texture::create(w, h);
    t->fill(c);
    return t;
}

void frame() {
    Engine::instance().runFixed(1, 30);
}
void pointerDown(Vec2 p) {
    Input::feedMouseMove(p);
    Input::feedMouseButton(0, true);
    frame();
}
void pointerMove(Vec2 p) {
    Input::feedMouseMove(p);
    frame();
}
void pointerUp(Vec2 p) {
    Input::feedMouseMove(p);
    Input::feedMouseButton(0, false);
    frame();
}
// Press and release fall in separate frames, so the UI gets a frame with each button state.
void tap(Vec2 p) {
    pointerDown(p);
    pointerUp(p);
}

}  // namespace qelt::test
