#pragma once
// Immediate-mode controls for components' onGui hook, at absolute rectangles in screen pixels with
// the origin at the top-left and y down. Drawn over everything, on the screen only (never in a
// camera capture). Each call both draws and handles the pointer (mouse button 0) for this frame.
//   void onGui() override { speed = Gui::horizontalSlider({10, 10, 200, 30}, speed, 0, 1); }
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/render/DisplayList.h"

namespace qelt {

class Gui {
  public:
    // Where controls are laid out: the screen (origin top-left, y down, in screen pixels) down to
    // the foot band a running GuiKeepOut holds for the screen's own controls. Lay controls out from
    // its width and height rather than the screen's. When it has no height (a dialog covers the
    // screen) every control below draws nothing and returns the value it was given.
    static Rect area();
    // A text in the rect.
    static void label(Rect r, std::string_view text);
    // A row of buttons; returns the selected index (the one tapped this frame, else `selected`).
    static int toolbar(Rect r, int selected, std::span<const std::string_view> texts);
    static int toolbar(Rect r, int selected, std::initializer_list<std::string_view> texts) {
        return toolbar(r, selected, std::span<const std::string_view>(texts.begin(), texts.size()));
    }
    // A slider from `left` (at the left end) to `right`; returns the value after this frame's input.
    static float horizontalSlider(Rect r, float value, float left, float right);
    // A slider from `top` (at the top end) to `bottom`.
    static float verticalSlider(Rect r, float value, float top, float bottom);
    // A check box with a text; returns the state after this frame's input.
    static bool toggle(Rect r, bool value, std::string_view text);

    // Frame plumbing: beginFrame forgets last frame's controls; drawInto adds them to a screen list.
    static void beginFrame();
    static void drawInto(DisplayList& list, int width, int height);
};

}  // namespace qelt
