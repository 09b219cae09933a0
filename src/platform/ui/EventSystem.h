#pragma once
// Pointer and keyboard routing for the UI. Once a frame (before onFrame) it reads the engine's Input
// (mouse position in screen pixels, origin bottom-left; button 0; wheel) and gives press, release,
// click, drag and scroll to the topmost graphic under the pointer and the nearest component above it
// that takes that event. Topmost: overlay canvases above camera-space canvases, then the higher
// sortingOrder, then later in the hierarchy. Inactive or disabled graphics and raycastTarget = false
// are never hit; RectMask2D (and scroll viewports) cut what can be hit. World-space canvases take no
// pointer input.
#include <string_view>

#include "platform/engine/Math.h"

namespace qelt {

class Graphic;
class InputField;
class Node;

class EventSystem {
  public:
    // Runs one frame of pointer input (the UI's frame hook calls it).
    static void update();
    // The topmost hit graphic at a screen pixel, or nullptr.
    static Graphic* raycast(Vec2 screen);

    // Keyboard focus: the input field that takes typed text, or nullptr.
    static InputField* focused();
    static void setFocus(InputField* field);
    // Commits text into the focused field (host text-input events; tests). False when none has focus.
    static bool typeText(std::string_view utf8);
    // The IME's uncommitted text for the focused field ("" ends it).
    static bool setComposition(std::string_view utf8);

    // Forgets the pointer and focus state (tests, after Engine::reset).
    static void reset();
};

// What a user's tap on the object does to its Button (a Toggle flips, an InputField takes the focus):
// used by the headless host's "press OBJECT_NAME" and by scripts. False, and nothing happens, when the
// node is inactive or has no running, interactable Button, Toggle or InputField.
bool pressButton(Node& node);
// The first active object of that name in the active scenes; false (logged) when there is none or it
// cannot be pressed.
bool pressButton(std::string_view objectName);

}  // namespace qelt
