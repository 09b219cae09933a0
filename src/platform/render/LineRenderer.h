#pragma once
// A line drawer on a node: a thick polyline through `positions` with round joins and ends, a width
// curve and a colour gradient along it (t 0 at the first vertex, 1 at the last), in world space or
// in the node's local space.
//   { "type": "LineRenderer", "positions": [[-2, 0, 0], [0, 1, 0], [2, 0, 0]], "widthMultiplier": 0.1,
//     "widthCurve": { "curve": [[0, 1], [1, 0.2]] },
//     "colorGradient": { "gradient": [[0, "#00ffff"], [1, "#ff00ff"]] },
//     "useWorldSpace": false, "material": "line", "blendMode": "Additive", "loop": false }
// The material's "_TintColor" (else "_Color") multiplies the colours.
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleCurves.h"
#include "platform/render/Renderable.h"

namespace qelt {

class LineRenderer : public Component, public Renderable {
  public:
    std::vector<Vec3> positions;
    float widthMultiplier = 0.1f;  // world units (x the width curve)
    MinMaxCurve widthCurve = MinMaxCurve::constant(1);
    MinMaxGradient colorGradient;
    bool useWorldSpace = true;
    bool loop = false;  // joins the last vertex back to the first
    std::shared_ptr<Material> material;
    BlendMode blendMode = BlendMode::Alpha;
    int sortingOrder = 0;

    int positionCount() const { return int(positions.size()); }
    // Resizes the vertex list; new vertices are at the origin.
    void setPositionCount(int count);
    // Out-of-range indices are ignored.
    void setPosition(int index, Vec3 position);
    Vec3 getPosition(int index) const;

    void renderForCamera(RenderContext& ctx) override;

  private:
    std::vector<LinePoint> points_;
};

}  // namespace qelt
