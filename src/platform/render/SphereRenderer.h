#pragma once
// A shaded sphere of diameter 1 (x the node's world scale) at its node, drawn in perspective as a
// lit ball in the material's "_Color".
//   { "name": "Ball", "position": [0, 1, 6], "scale": [0.5, 0.5, 0.5],
//     "components": [ { "type": "SphereRenderer", "material": "ball", "blendMode": "Alpha" } ] }
// Code that recolours one sphere alone takes its own copy first:
//   sphere->ownMaterial()->setColor("_Color", {0, 1, 1, 1});
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Renderable.h"

namespace qelt {

class Scene;

class SphereRenderer : public Component, public Renderable {
  public:
    std::shared_ptr<Material> material;
    BlendMode blendMode = BlendMode::Alpha;
    int sortingOrder = 0;

    // A new top-level node of `scene` with a sphere and a material of its own ("_Color" white).
    static SphereRenderer* createPrimitive(Scene& scene, std::string name = "Sphere");
    // This sphere's own material: a copy of the shared one, made on first call.
    std::shared_ptr<Material> ownMaterial();

    void renderForCamera(RenderContext& ctx) override;

  private:
    bool owned_ = false;
};

}  // namespace qelt
