#pragma once
// Sideways bars: the width of each element's own UI rect is driven, blended from its current height
// (not its width), and its first image gets a new random colour every frame.
#include "visuals/BarVisualizer.h"

namespace qelt {

class SpectrumX : public BarFamily<Node> {
  protected:
    void drive(Node& element, float m) override;
};

}  // namespace qelt
