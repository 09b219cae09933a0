#pragma once
// Keyboard and pointer state for the current frame. Hosts feed events between frames; the frame
// loop turns them into "went down this frame" edges at the start of each frame.
#include <string_view>

#include "platform/engine/Math.h"

namespace qelt {

enum class Key { Back, Return, Backspace, Delete, Left, Right, Home, End, Count };

class Input {
  public:
    // True in the frame the key went down.
    static bool getKeyDown(Key key);
    static bool getKey(Key key);
    // Mouse button 0 (primary), 1, 2: held, went down this frame, went up this frame.
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    // "Mouse X" and "Mouse Y": pointer movement this frame, in screen pixels scaled by 0.1
    // (the usual axis sensitivity); any other name reads 0.
    static float getAxis(std::string_view name);
    // Pointer position in screen pixels, origin bottom-left.
    static Vec2 mousePosition();
    // Scroll this frame, in lines (positive: away from the user).
    static float scrollDelta();

    // Host side.
    static void feedKey(Key key, bool down);
    static void feedMouseButton(int button, bool down);
    static void feedMouseMove(Vec2 position);
    static void feedScroll(float lines);
    // Called by the frame loop once per frame before anything reads input.
    static void beginFrame();
    static void reset();
};

}  // namespace qelt
