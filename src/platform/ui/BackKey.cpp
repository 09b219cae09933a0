/*
 * Decides which one listener gets a press of the back key. Handlers join and leave a shared list
 * as they are enabled and disabled, and each asks pressedFor every frame. The first to ask in a
 * frame with a press fixes the answer for that whole frame.
 */
#include "platform/ui/BackKey.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"

namespace qelt {
namespace {

struct Listener {
    const Component* handler;
    uint64_t since;  // listening order
};

struct State {
    std::vector<Listener> listeners;
    uint64_t next = 0;
    // The frame the key was last given out in, and to whom; so a listener that closes on it does not
    // hand the same press to the one below it.
    unsigned long long frame = ~0ull;
    const Component* taker = nullptr;
};

State& state() {
    static State s;
    return s;
}

int drawnLayer(const Component& c) {
    const Canvas* canvas = Canvas::rootOf(c.node());
    return canvas ? canvas->sortingOrder : 0;
}

// A listener with no canvas counts as layer 0. Null when nobody listens, which matches no handler.
const Component* onTop() {
    const Listener* top = nullptr;
    int topLayer = 0;
    for (const Listener& l : state().listeners) {
        const int layer = drawnLayer(*l.handler);
        if (!top || layer > topLayer || (layer == topLayer && l.since > top->since))
            top = &l, topLayer = layer;
    }
    return top ? top->handler : nullptr;
}

}  // namespace

void BackKey::listen(const Component& handler) {
    // Removing it first avoids duplicates and makes a repeated listen count as the newest.
    stopListening(handler);
    state().listeners.push_back({&handler, state().next++});
}

void BackKey::stopListening(const Component& handler) {
    std::erase_if(state().listeners, [&](const Listener& l) { return l.handler == &handler; });
}

void BackKeyHandler::onEnable() {
    BackKey::listen(*this);
}

void BackKeyHandler::onDisable() {
    BackKey::stopListening(*this);
}

void BackKeyHandler::onFrame() {
    if (BackKey::pressedFor(*this)) onBack();
}

bool BackKey::pressedFor(const Component& handler) {
    if (!Input::getKeyDown(Key::Back)) return false;
    State& s = state();
    // Later askers get the stored taker. Otherwise a dialog closing in onBack would leave the
    // list, and the screen below would become the top within the same press.
    if (s.frame != Time::frameCount()) {
        s.frame = Time::frameCount();
        s.taker = onTop();
    }
    return s.taker == &handler;
}

}  // namespace qelt
