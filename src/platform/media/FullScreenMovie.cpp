/*
 * Keeps a reference to the panel of the last movie opened. play() closes that one, instantiates
 * the player template in the persistent scene and hands the path to the new panel.
 */
#include "platform/media/FullScreenMovie.h"

#include "platform/engine/Engine.h"
#include "platform/media/MoviePlayerPanel.h"

namespace qelt {

namespace {

Ref<MoviePlayerPanel>& shown() {
    static Ref<MoviePlayerPanel> panel;
    return panel;
}

}  // namespace

void FullScreenMovie::play(const std::string& path) {
    close();
    Node* root =
        Engine::instance().instantiateTemplate("platform/movie_player", Engine::instance().persistentScene());
    if (!root) return;
    auto* panel = root->getComponent<MoviePlayerPanel>();
    shown() = panel;
    panel->open(path);
}

bool FullScreenMovie::isShowing() {
    return panel() != nullptr;
}

MoviePlayerPanel* FullScreenMovie::panel() {
    MoviePlayerPanel* p = shown().get();
    // A panel already given to destruction counts as closed.
    return p && p->node().activeSelf() ? p : nullptr;
}

void FullScreenMovie::close() {
    if (MoviePlayerPanel* p = panel()) p->Close();
    // Cleared even when panel() gave nullptr, so an inactive panel is forgotten too.
    shown() = nullptr;
}

}  // namespace qelt
