#pragma once
// Beating hearts: each image widget's local scale is driven; y from the current scale y, then x from
// the new y, both with the same target and limits (so the limits apply to the scale factor).
#include <vector>

#include "platform/engine/Ref.h"
#include "visuals/BarVisualizer.h"

namespace qelt {

class Image;

class Hartsize : public BarVisualizer {
  public:
    std::vector<Ref<Image>> Visualizerobjects;

    void onStart() override;
    void onFrame() override;
};

}  // namespace qelt
