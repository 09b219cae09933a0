#pragma once
// Sideways bars: the width of each element's own UI rect is driven, blended from its current height
// (not its width), and its first image gets a new random colour every frame.
#include <vector>

#include "platform/engine/Ref.h"
#include "visuals/BarVisualizer.h"

namespace qelt {

class SpectrumX : public BarVisualizer {
  public:
    std::vector<Ref<Node>> Visualizerobjects;

    void onStart() override;
    void onFrame() override;
};

}  // namespace qelt
