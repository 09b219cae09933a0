#pragma once
// The UI's once-per-frame work, hooked into the engine the first time a canvas is enabled (and again
// after each Engine::reset): before the frame's onFrame, the immediate-mode GUI starts afresh,
// canvases are laid out and pointer input goes to the EventSystem; before rendering, canvases are laid
// out again so what onFrame changed is drawn where it belongs.
namespace qelt {

class Node;

class UiSystem {
  public:
    // Adds the frame hooks to the current engine unless they are there already.
    static void ensureInstalled();
    // Lays out every canvas of the active and persistent scenes: root sizes, content size fitters
    // (children first), then layout groups (parents first).
    static void layoutAll();
    // Lays out one subtree (fitters, then groups).
    static void layout(Node& root);
};

}  // namespace qelt
