#pragma once
// Petals: driven as VisualizerScript drives its bars (first UI rect on the element or below, height).
#include <vector>

#include "platform/engine/Ref.h"
#include "visuals/BarVisualizer.h"

namespace qelt {

class LotusBeat : public BarVisualizer {
  public:
    std::vector<Ref<Node>> Visualizerobjects;

    void onStart() override;
    void onFrame() override;
};

}  // namespace qelt
