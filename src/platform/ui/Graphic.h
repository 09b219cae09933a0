#pragma once
// Base of everything a canvas draws: a colour, whether the pointer can hit it, a material.
//   { "type": "Image", "color": "#ff8800", "raycastTarget": false, "material": "glow" }
// Fields shared by Image, RawImage and Text: "color", "raycastTarget", "material".
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/DisplayList.h"
#include "platform/render/Material.h"

namespace qelt {

class Canvas;

// Where a graphic is drawn this time: its node's local space (the rect's pivot at the origin, canvas
// units) mapped to the output (screen pixels or world units).
struct UiDrawContext {
    DisplayList& list;
    SortKey key;
    DrawSpace space = DrawSpace::Screen;
    Mat4 toOutput;  // node-local to output
    Mat4 toCanvas;  // node-local to the canvas root's local space
    // Clip of the RectMask2Ds above, in the canvas root's space; only when hasClip. The items a graphic
    // adds are already cut to it (the list carries it), so graphics need not look at it.
    bool hasClip = false;
    Rect clip;

    // The output quad of a rect in node-local space.
    Quad quad(Rect local) const;
    // Whether a node-local rect reaches into the clip (true without one).
    bool overlapsClip(Rect local) const;
};

class Graphic : public Component {
  public:
    Color color = Color::white();
    bool raycastTarget = true;
    std::shared_ptr<Material> material;
    // Set by buttons, toggles and sliders for their pressed/disabled look; multiplies color.
    Color tint = Color::white();

    // color x tint x the material's main colour.
    Color drawColor() const;
    // The rect on its node (layout units, pivot at the origin).
    Rect rect() const;
    // The nearest canvas above (or on) this node that draws it, or nullptr.
    Canvas* canvas() const;

    // Adds this graphic's draw items; the base draws nothing.
    virtual void populate(UiDrawContext& ctx);
    // Size the graphic would like (layout units), for content size fitters; default its rect's size.
    virtual Vec2 preferredSize() const;
    // Whether it may draw beyond its rect (overflowing text); such graphics are never culled by a mask.
    virtual bool drawsOutsideRect() const { return false; }

  protected:
    // The picture filters running on this node now, for the item a picture adds.
    FilterChain pictureFilters();

  private:
    std::vector<PixelFilter*> filters_;
};

}  // namespace qelt
