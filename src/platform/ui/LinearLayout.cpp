/*
 * Lines up children in a row or a column with one set of sums, in which each size is held as main
 * and cross extent rather than x and y. arrange measures the children, turns the leftover room
 * into a starting offset and passes each finished rect to LayoutGroup::place. preferred adds up
 * the children's current sizes to tell how much room they take.
 */
#include "platform/ui/LinearLayout.h"

#include <algorithm>

#include "platform/engine/Node.h"
#include "platform/ui/LayoutGroup.h"

namespace qelt {

namespace {
// Main axis is x for a row; for a column the same code runs on swapped coordinates.
float mainOf(Vec2 v, bool h) {
    return h ? v.x : v.y;
}
float crossOf(Vec2 v, bool h) {
    return h ? v.y : v.x;
}
}  // namespace

void LinearLayout::arrange(const std::vector<Node*>& children, Rect content, Vec2 alignment, float spacing,
                           bool h, AxisFlags control, AxisFlags forceExpand) {
    size_t n = children.size();
    if (n == 0) return;
    bool controlMain = h ? control.x : control.y, controlCross = h ? control.y : control.x;
    bool expandMain = h ? forceExpand.x : forceExpand.y, expandCross = h ? forceExpand.y : forceExpand.x;
    float availMain = h ? content.width : content.height;
    float availCross = h ? content.height : content.width;
    // Equal split after the gaps: 320 wide with three children and spacing 10 gives (320 - 20) / 3
    // = 100. It is used only where the main axis is both controlled and expanded.
    float share = (availMain - spacing * float(n - 1)) / float(n);

    auto sizeOf = [&](Node* c) {
        Vec2 own = c->rect()->size();
        Vec2 pref = controlMain || controlCross ? LayoutGroup::preferredSizeOf(*c) : own;
        float m = controlMain ? (expandMain ? share : mainOf(pref, h)) : mainOf(own, h);
        float x = controlCross ? (expandCross ? availCross : crossOf(pref, h)) : crossOf(own, h);
        return Vec2{m, x};
    };

    float total = spacing * float(n - 1);
    for (Node* c : children) total += sizeOf(c).x;
    // Row: alignment x runs left to right. Column: alignment y runs bottom to top, so the free room
    // above the column is (1 - y) of it.
    float alongMain = h ? alignment.x : 1.0f - alignment.y;
    float alongCross = h ? 1.0f - alignment.y : alignment.x;
    // Negative when the children overflow: 100 available, 140 needed and centred gives -20, an
    // equal overhang at both ends.
    float cursor = (availMain - total) * alongMain;
    for (Node* c : children) {
        // Measured before place rewrites this child's rect, so it matches the size summed in
        // total.
        Vec2 s = sizeOf(c);
        float crossOffset = (availCross - s.y) * alongCross;
        Rect r;
        if (h)
            r = {content.x + cursor, content.yMax() - crossOffset - s.y, s.x, s.y};
        else
            r = {content.x + crossOffset, content.yMax() - cursor - s.x, s.y, s.x};
        LayoutGroup::place(*c, r);
        cursor += s.x + spacing;
    }
}

Vec2 LinearLayout::preferred(const std::vector<Node*>& children, float spacing, bool h) {
    // The empty test matters because size() - 1 is unsigned and would wrap.
    float main = children.empty() ? 0 : spacing * float(children.size() - 1), cross = 0;
    for (Node* c : children) {
        Vec2 s = c->rect()->size();
        main += mainOf(s, h);
        cross = std::max(cross, crossOf(s, h));
    }
    return h ? Vec2{main, cross} : Vec2{cross, main};
}

}  // namespace qelt
