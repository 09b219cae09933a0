#pragma once
// Turns the picture of a raw image grey once, when it starts (Rec. 709 luma, every pixel opaque), and
// saves the result as "ImageSaveTest.png" at the application's data path.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class RawImage;
class Texture;

class Image2Grayscale : public Component {
  public:
    Ref<RawImage> MainImg;
    std::shared_ptr<Texture> graph;  // MainImg's texture, taken at start

    void onStart() override;
    void LoadImage();
    void ConvertToGrayscale();
};

}  // namespace qelt
