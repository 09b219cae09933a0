#pragma once
// Bars: each element's first UI rect (its own or a descendant's) gets the driven height; the width is
// written back unchanged.
#include "visuals/BarVisualizer.h"

namespace qelt {

class VisualizerScript : public BarFamily<Node> {
  protected:
    void drive(Node& element, float m) override;
};

}  // namespace qelt
