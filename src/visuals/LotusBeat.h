#pragma once
// Petals: driven exactly as VisualizerScript drives its bars (first UI rect on the element or below, height).
#include "visuals/VisualizerScript.h"

namespace qelt {

class LotusBeat : public VisualizerScript {};

}  // namespace qelt
