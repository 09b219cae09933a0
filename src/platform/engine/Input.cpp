/*
 * Gathers host events as they arrive and turns them into per-frame values. The feed methods write
 * the "since" fields, and beginFrame moves these into the fields the edge, scroll and axis getters
 * read, then clears them. Held states and the pointer position skip this step and change at once.
 */
#include "platform/engine/Input.h"

#include <array>

namespace qelt {
namespace {
constexpr int kKeys = int(Key::Count);
struct InputState {
    std::array<bool, kKeys> held{}, pressedSinceFrame{}, down{};
    std::array<bool, 3> mouseHeld{}, mouseDownSince{}, mouseUpSince{}, mouseDown{}, mouseUp{};
    Vec2 mouse, mouseAtFrame, mouseDelta;
    float scrollSince = 0, scroll = 0;
};
InputState input;
}  // namespace

bool Input::getKeyDown(Key key) {
    return input.down[int(key)];
}
bool Input::getKey(Key key) {
    return input.held[int(key)];
}
bool Input::getMouseButton(int b) {
    return b >= 0 && b < 3 && input.mouseHeld[b];
}
bool Input::getMouseButtonDown(int b) {
    return b >= 0 && b < 3 && input.mouseDown[b];
}
bool Input::getMouseButtonUp(int b) {
    return b >= 0 && b < 3 && input.mouseUp[b];
}
Vec2 Input::mousePosition() {
    return input.mouse;
}
float Input::scrollDelta() {
    return input.scroll;
}

float Input::getAxis(std::string_view name) {
    // A pointer that moved 30 pixels right since the last frame reads 3.
    if (name == "Mouse X") return input.mouseDelta.x * 0.1f;
    if (name == "Mouse Y") return input.mouseDelta.y * 0.1f;
    return 0;
}

void Input::feedKey(Key key, bool isDown) {
    input.held[int(key)] = isDown;
    // Kept apart from `held`, so a key pressed and released between two frames still reads as down
    // for one frame, though getKey is already false. A repeated down event marks a new press.
    if (isDown) input.pressedSinceFrame[int(key)] = true;
}

void Input::feedMouseButton(int b, bool isDown) {
    if (b < 0 || b >= 3) return;
    input.mouseHeld[b] = isDown;
    (isDown ? input.mouseDownSince : input.mouseUpSince)[b] = true;
}

void Input::feedMouseMove(Vec2 p) {
    input.mouse = p;
}
void Input::feedScroll(float lines) {
    input.scrollSince += lines;
}

void Input::beginFrame() {
    input.down = input.pressedSinceFrame;
    input.pressedSinceFrame = {};
    input.mouseDown = input.mouseDownSince;
    input.mouseUp = input.mouseUpSince;
    input.mouseDownSince = {};
    input.mouseUpSince = {};
    // The delta must be taken before mouseAtFrame moves up to the current position, or it would be
    // zero.
    input.mouseDelta = input.mouse - input.mouseAtFrame;
    input.mouseAtFrame = input.mouse;
    input.scroll = input.scrollSince;
    input.scrollSince = 0;
}

void Input::reset() {
    input = InputState{};
}

}  // namespace qelt
