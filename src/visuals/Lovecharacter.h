#pragma once
// Jumping characters: driven as Smilyup drives its smileys (local y from the rect's lower edge).
#include <vector>

#include "platform/engine/Ref.h"
#include "visuals/BarVisualizer.h"

namespace qelt {

class Image;

class Lovecharacter : public BarVisualizer {
  public:
    std::vector<Ref<Image>> Visualizerobjects;

    void onStart() override;
    void onFrame() override;
};

}  // namespace qelt
