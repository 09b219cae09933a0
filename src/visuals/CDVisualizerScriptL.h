#pragma once
// Rings of a disc: each image widget's own rect gets the driven height, and the widget a new random
// colour every frame.
#include "visuals/BarVisualizer.h"

namespace qelt {

class Image;

class CDVisualizerScriptL : public BarFamily<Image> {
  protected:
    void drive(Image& element, float m) override;
};

}  // namespace qelt
