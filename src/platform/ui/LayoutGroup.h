#pragma once
// Base of the layout groups: they place the active UI children of their node, in sibling order, inside
// the node's rect less the padding. Placed children get top-left anchors and an explicit size.
// Fields shared by every group:
//   "padding": [left, right, top, bottom] (or one number), "childAlignment": "UpperLeft" ... "LowerRight",
//   "reverseArrangement": false
#include <array>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/UiFields.h"

namespace qelt {

class Node;

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
    constexpr bool operator==(const Padding&) const = default;
};

template <>
struct FieldTraits<Padding> : PlainFieldTraits<Padding> {
    static void read(const nlohmann::json& j, Padding& v, FieldContext& ctx) {
        if (j.is_number()) {
            float p = j.get<float>();
            v = {p, p, p, p};
            return;
        }
        if (!j.is_array() || j.size() != 4) ctx.fail("expected [left, right, top, bottom] or one number");
        for (auto& e : j)
            if (!e.is_number()) ctx.fail("expected [left, right, top, bottom] or one number");
        v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
    }
    static nlohmann::json dump(const Padding& v) { return {v.left, v.right, v.top, v.bottom}; }
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
template <>
struct EnumNames<TextAnchor> {
    static constexpr std::array<std::pair<const char*, TextAnchor>, 9> values{
        {{"UpperLeft", TextAnchor::UpperLeft},
         {"UpperCenter", TextAnchor::UpperCenter},
         {"UpperRight", TextAnchor::UpperRight},
         {"MiddleLeft", TextAnchor::MiddleLeft},
         {"MiddleCenter", TextAnchor::MiddleCenter},
         {"MiddleRight", TextAnchor::MiddleRight},
         {"LowerLeft", TextAnchor::LowerLeft},
         {"LowerCenter", TextAnchor::LowerCenter},
         {"LowerRight", TextAnchor::LowerRight}}};
};
// 0 left .. 1 right, and 0 bottom .. 1 top.
Vec2 anchorFraction(TextAnchor a);

class LayoutGroup : public Component {
  public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool reverseArrangement = false;

    // Places the children now.
    virtual void arrange() {}
    // Size the group needs for its children as they are (layout units), for content size fitters.
    virtual Vec2 preferredSize() const;

    // The size a node would like: its group's, else its graphic's, else its rect's.
    static Vec2 preferredSizeOf(const Node& n);
    // Places `child` so its rect covers `r` (in its parent's space), with top-left anchors.
    static void place(Node& child, Rect r);

  protected:
    // Active children with a rect, in arrangement order (storage kept between frames).
    const std::vector<Node*>& layoutChildren() const;
    // The node's rect less the padding, in the node's space.
    Rect contentRect() const;

  private:
    mutable std::vector<Node*> children_;
};

}  // namespace qelt
