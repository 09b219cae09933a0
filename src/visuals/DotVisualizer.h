#pragma once
// Dots: each element's own UI rect gets the driven height; the width is written back unchanged.
#include <vector>

#include "platform/engine/Ref.h"
#include "visuals/BarVisualizer.h"

namespace qelt {

class DotVisualizer : public BarVisualizer {
  public:
    std::vector<Ref<Node>> Visualizerobjects;

    void onStart() override;
    void onFrame() override;
};

}  // namespace qelt
