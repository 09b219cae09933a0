#pragma once
// Bars: each element's first UI rect (its own or a descendant's) gets the driven height; the width is
// written back unchanged.
#include <vector>

#include "platform/engine/Ref.h"
#include "visuals/BarVisualizer.h"

namespace qelt {

class VisualizerScript : public BarVisualizer {
  public:
    std::vector<Ref<Node>> Visualizerobjects;

    void onStart() override;
    void onFrame() override;
};

}  // namespace qelt
