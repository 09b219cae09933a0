#pragma once
// Rings of a disc: each image widget's own rect gets the driven height, and the widget a new random
// colour every frame.
#include <vector>

#include "platform/engine/Ref.h"
#include "visuals/BarVisualizer.h"

namespace qelt {

class Image;

class CDVisualizerScriptL : public BarVisualizer {
  public:
    std::vector<Ref<Image>> Visualizerobjects;

    void onStart() override;
    void onFrame() override;
};

}  // namespace qelt
