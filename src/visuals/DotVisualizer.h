#pragma once
// Dots: each element's own UI rect gets the driven height; the width is written back unchanged.
#include "visuals/BarVisualizer.h"

namespace qelt {

class DotVisualizer : public BarFamily<Node> {
  protected:
    void drive(Node& element, float m) override;
};

}  // namespace qelt
