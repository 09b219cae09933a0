#pragma once
// The wave line with its collider chain: each frame it draws the wave of Wave.h through `size` vertices
// in its node's local space (stretched from the node to `targetOptional` when one is set, the node
// then facing it) and rebuilds a chain of collider copies, one every `collidersGap` vertices (clamped
// to 1..20), each a box or a sphere scaled `colliderSize`, under the node "Colliders". The copies of
// one frame last until the next frame's step. It reads no audio: it moves by its own walk and by
// whatever writes its fields (guiE3).
//   { "type": "LineWaveCollider", "freq": 3, "walkAuto": 2, "traceMaterial": "wave" }   with a LineRenderer
#include <memory>
#include <vector>

#include "platform/effectpacks/Wave.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/LineRenderer.h"

namespace qelt {

enum class WaveColliders { Box = 0, Sphere = 1 };

template <>
struct EnumNames<WaveColliders> {
    static constexpr std::array<std::pair<const char*, WaveColliders>, 2> values{
        {{"Box", WaveColliders::Box}, {"Sphere", WaveColliders::Sphere}}};
};

class LineWaveCollider : public Component, public WaveSettings, public WaveState {
  public:
    std::shared_ptr<Material> traceMaterial;
    float traceWidth = 0.3f;
    Ref<Node> targetOptional;
    float altRotation = 0;  // degrees about the node's own x, with a target
    Ref<LineRenderer> lrComp;
    std::vector<Vec3> linePositions;
    WaveColliders waveCollider = WaveColliders::Box;
    std::vector<Ref<Node>> colliders;
    Ref<Node> Colliders;
    Ref<Node> colliderGO;
    WaveColliders colType = WaveColliders::Box;
    float colliderSize = 0.2f;
    int collidersGap = 5;

    void onCreate() override;
    void onFrame() override;

  private:
    void faceTarget();
    void shapeTemplate();
    void placeCopy(Node& copy, size_t k);
};

}  // namespace qelt
