/*
 * Runs the UI's layout passes and ties them to the frame and render hooks. layoutAll walks the
 * scene trees to each active root canvas, sizes it, then has layout fit and arrange everything
 * below it.
 */
#include "platform/ui/UiSystem.h"

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/render/SceneRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Gui.h"
#include "platform/ui/LayoutGroup.h"

namespace qelt {

namespace {

// Goes inactive when the engine that holds the hooks is reset.
FrameHook& installed() {
    static FrameHook hook;
    return hook;
}

void fit(Node& n) {
    if (!n.activeInHierarchy()) return;
    // Children first, so a parent's fitter sees sizes that are already settled.
    for (auto& ch : n.children()) fit(*ch);
    if (auto* f = n.getComponent<ContentSizeFitter>())
        if (f->enabled()) f->fit();
}

void arrange(Node& n) {
    if (!n.activeInHierarchy()) return;
    for (auto& c : n.components())
        if (auto* g = dynamic_cast<LayoutGroup*>(c.get()))
            if (g->enabled()) g->arrange();
    // Parents first: a group may resize a child, whose own group must then work with the new size.
    for (auto& ch : n.children()) arrange(*ch);
}

void layoutTree(Node& n) {
    if (!n.activeInHierarchy()) return;
    if (auto* c = n.getComponent<Canvas>()) {
        if (c->isActiveAndEnabled() && c->isRootCanvas()) {
            c->layoutRoot();
            UiSystem::layout(n);
            // Stops the walk here, since fit and arrange have already covered the whole subtree,
            // nested canvases included.
            return;
        }
    }
    for (auto& ch : n.children()) layoutTree(*ch);
}

// Runs once during static initialization, so these two hooks are not added again when
// ensureInstalled renews the frame hook.
const bool registered = [] {
    SceneRenderer::addPrepareHook(&UiSystem::layoutAll);
    SceneRenderer::addScreenLayer(&Gui::drawInto);
    return true;
}();

}  // namespace

void UiSystem::ensureInstalled() {
    (void)registered;
    if (installed().active()) return;
    // Layout comes before EventSystem::update so that pointer input meets this frame's rects.
    installed() = Engine::instance().addFrameHook(FramePhase::BeforeFrame, hook_order::kUi, [] {
        Gui::beginFrame();
        UiSystem::layoutAll();
        EventSystem::update();
    });
}

void UiSystem::layout(Node& root) {
    fit(root);
    arrange(root);
}

void UiSystem::layoutAll() {
    Engine& e = Engine::instance();
    if (Scene* s = e.activeScene())
        for (auto& r : s->roots()) layoutTree(*r);
    for (auto& r : e.persistentScene().roots()) layoutTree(*r);
}

}  // namespace qelt
