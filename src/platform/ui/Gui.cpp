/*
 * Records immediate-mode controls as rectangles and text runs during the frame and replays them
 * into a display list. beginFrame() has to run before the frame's controls and drawInto() after
 * them, since all share one static State. A control has no identity but its place in the call
 * order, so controls must be called in the same order each frame for a held slider to keep the
 * pointer. Callers use y-down rectangles; toScreen() flips them once, and everything stored is
 * y-up like the mouse position.
 */
#include "platform/ui/Gui.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/ui/GuiKeepOut.h"
#include "platform/ui/UiSystem.h"

namespace qelt {

namespace {

struct Command {
    Rect r;  // screen pixels, origin bottom-left
    Color color;
    bool text = false;
    // The slice of State::text to draw. Offsets are stored, not views, because the string may move
    // in memory as later controls append to it.
    uint32_t offset = 0, length = 0;
    TextAlign align = TextAlign::Left;
};

struct State {
    std::vector<Command> commands;
    std::string text;
    TextStyle style;
    int next = 0;     // id of the next control this frame
    int active = -1;  // the control the held pointer belongs to
};

State& state() {
    static State s;
    return s;
}

constexpr Color kBox{0.15f, 0.15f, 0.15f, 0.8f};
constexpr Color kOn{0.35f, 0.55f, 0.9f, 1};
constexpr Color kThumb{0.85f, 0.85f, 0.85f, 1};
constexpr Color kText{1, 1, 1, 1};

// On a screen 600 high, a rect at y 10 with height 30 lands at y 560.
Rect toScreen(Rect r) {
    return {r.x, float(Screen::height()) - r.y - r.height, r.width, r.height};
}

void box(Rect screen, Color c) {
    state().commands.push_back({screen, c});
}

void text(Rect screen, std::string_view t, TextAlign align) {
    State& s = state();
    Command c{screen, kText, true, uint32_t(s.text.size()), uint32_t(t.size()), align};
    s.text.append(t);
    s.commands.push_back(c);
}

// Whether this control owns the pointer this frame: taken on a press inside, kept while held.
bool owns(int id, Rect screen, bool& pressedNow) {
    State& s = state();
    pressedNow = false;
    if (Input::getMouseButtonDown(0) && screen.contains(Input::mousePosition())) {
        s.active = id;
        pressedNow = true;
    }
    // Letting go ends the ownership, but a press and release seen in the same frame still count
    // once, thanks to pressedNow.
    if (s.active == id && !Input::getMouseButton(0) && !pressedNow) {
        s.active = -1;
        return false;
    }
    return s.active == id;
}

// Less than one pixel of height counts as no area at all.
bool covered() {
    return Gui::area().height < 1;
}

float slider(Rect r, float value, float a, float b, bool horizontal) {
    UiSystem::ensureInstalled();
    if (covered()) return value;
    State& s = state();
    int id = s.next++;
    Rect sr = toScreen(r);
    bool pressed;
    if (owns(id, sr, pressed)) {
        Vec2 m = Input::mousePosition();
        // While held, the pointer may leave the rect; the clamp below then pins the value to the
        // nearer end. The vertical case measures from yMax, because its first value belongs to the
        // top.
        float t = horizontal ? (m.x - sr.x) / sr.width : (sr.yMax() - m.y) / sr.height;
        value = lerp(a, b, clamp01(t));
    }
    box(sr, kBox);
    // Also works for a descending range: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
    // Equal ends would divide by zero, so the thumb rests at the start.
    float t = b != a ? clamp01((value - a) / (b - a)) : 0;
    float thumb = horizontal ? std::min(sr.height, sr.width) : std::min(sr.width, sr.height);
    if (horizontal)
        box({sr.x + (sr.width - thumb) * t, sr.y, thumb, sr.height}, kThumb);
    else
        box({sr.x, sr.yMax() - thumb - (sr.height - thumb) * t, sr.width, thumb}, kThumb);
    return value;
}

}  // namespace

Rect Gui::area() {
    const float w = float(Screen::width()), h = float(Screen::height());
    return {0, 0, w, std::max(0.0f, h - GuiKeepOut::footBand())};
}

void Gui::label(Rect r, std::string_view t) {
    UiSystem::ensureInstalled();
    if (covered()) return;
    text(toScreen(r), t, TextAlign::Left);
}

int Gui::toolbar(Rect r, int selected, std::span<const std::string_view> texts) {
    UiSystem::ensureInstalled();
    State& s = state();
    int first = s.next;
    // Reserves one id per cell, so each cell can own the pointer separately.
    s.next += int(texts.size());
    if (texts.empty() || covered()) return selected;
    float w = r.width / float(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        Rect cell = toScreen({r.x + w * float(i), r.y, w, r.height});
        bool pressed;
        // owns() stays true while the button is held, so `pressed` limits the change to the frame
        // of the press.
        if (owns(first + int(i), cell, pressed) && pressed) selected = int(i);
    }
    // Drawing waits until all cells have seen the input, so the old cell loses its highlight in
    // the same frame as the new one gains it.
    for (size_t i = 0; i < texts.size(); ++i) {
        Rect cell = toScreen({r.x + w * float(i), r.y, w, r.height});
        box({cell.x + 1, cell.y, cell.width - 2, cell.height}, int(i) == selected ? kOn : kBox);
        text(cell, texts[i], TextAlign::Center);
    }
    return selected;
}

float Gui::horizontalSlider(Rect r, float value, float left, float right) {
    return slider(r, value, left, right, true);
}

float Gui::verticalSlider(Rect r, float value, float top, float bottom) {
    return slider(r, value, top, bottom, false);
}

bool Gui::toggle(Rect r, bool value, std::string_view t) {
    UiSystem::ensureInstalled();
    State& s = state();
    int id = s.next++;
    if (covered()) return value;
    Rect sr = toScreen(r);
    bool pressed;
    // Without the `pressed` test the value would flip on each frame the button is held.
    if (owns(id, sr, pressed) && pressed) value = !value;
    float side = std::min(sr.height, 24.0f);
    Rect check{sr.x, sr.y + (sr.height - side) / 2, side, side};
    box(check, kBox);
    if (value) box({check.x + 4, check.y + 4, side - 8, side - 8}, kOn);
    text({sr.x + side + 6, sr.y, std::max(0.0f, sr.width - side - 6), sr.height}, t, TextAlign::Left);
    return value;
}

void Gui::beginFrame() {
    State& s = state();
    s.commands.clear();
    s.text.clear();
    s.next = 0;
    // Frees the pointer even if its owner was not called in the frame of the release; otherwise
    // another control that gets the same id could inherit it.
    if (!Input::getMouseButton(0) && !Input::getMouseButtonDown(0)) s.active = -1;
}

void Gui::drawInto(DisplayList& list, int width, int height) {
    State& s = state();
    // Maps screen pixels to the target's size: a target 1600 wide for a screen 800 wide doubles
    // every x and width. The lower bound of 1 avoids dividing by zero.
    float sx = float(width) / float(std::max(1, Screen::width()));
    float sy = float(height) / float(std::max(1, Screen::height()));
    SortKey key;
    key.sortingOrder = 1 << 30;  // over every overlay canvas
    key.distance = 0;
    // Text follows the vertical scale only, so a target of twice the height gets 28 pixel text.
    s.style.pixelSize = 14 * sy;
    s.style.vAlign = TextVAlign::Middle;
    s.style.wrap = false;
    for (const Command& c : s.commands) {
        Rect r{c.r.x * sx, c.r.y * sy, c.r.width * sx, c.r.height * sy};
        if (c.text) {
            s.style.align = c.align;
            list.addText(r, std::string_view(s.text).substr(c.offset, c.length), s.style, key);
        } else {
            list.addSolid(Quad::screen(r), c.color, key);
        }
    }
}

}  // namespace qelt
