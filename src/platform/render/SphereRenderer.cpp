/*
 * Turns a node's world matrix and a material into one shaded ball in a camera's display list. A
 * sphere draws with whatever material it was given until ownMaterial swaps in a private copy,
 * which createPrimitive does at once.
 */
#include "platform/render/SphereRenderer.h"

#include <limits>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Scene.h"
#include "platform/render/RenderFields.h"

namespace qelt {

QELT_COMPONENT(SphereRenderer, t) {
    t.field("material", &SphereRenderer::material);
    t.field("blendMode", &SphereRenderer::blendMode);
    t.field("sortingOrder", &SphereRenderer::sortingOrder);
}

SphereRenderer* SphereRenderer::createPrimitive(Scene& scene, std::string name) {
    Node* n = scene.addRoot(std::move(name));
    auto* sphere = n->addComponent<SphereRenderer>();
    sphere->ownMaterial();
    return sphere;
}

// owned_ limits the copying to the first call; with no material set, a new one is created instead.
std::shared_ptr<Material> SphereRenderer::ownMaterial() {
    if (!owned_) {
        material = material ? material->copy() : Material::create("Sphere (Instance)");
        owned_ = true;
    }
    return material;
}

void SphereRenderer::renderForCamera(RenderContext& ctx) {
    if (!ctx.camera) return;
    const Transform& t = node().transform();
    Mat4 m = t.worldMatrix();
    // The largest axis: a sphere scaled unevenly is drawn round, as big as its widest side.
    float scale = 0;
    // The length of column c is the world scale along axis c: scales 1, 2 and 0.5 give 2, hence a
    // radius of 1 below.
    for (int c = 0; c < 3; ++c) scale = std::max(scale, Vec3{m.at(0, c), m.at(1, c), m.at(2, c)}.length());
    Color color = material ? material->color() : Color::white();
    ctx.list.addSphere(t.worldPosition(), 0.5f * scale, color,
                       {ctx.view.depth, sortingOrder, std::numeric_limits<float>::quiet_NaN()}, blendMode);
}

}  // namespace qelt
