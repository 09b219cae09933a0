#pragma once
// One picture of the gallery picker's grid: its thumbnail (a centred square of it) once the worker has
// decoded it, a mark while it waits or when the file is not a picture; a tap picks the picture.
//   { "type": "GalleryCell", "thumbnail": "#thumb:RawImage", "waiting": "#wait" }
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class RawImage;

class GalleryCell : public Component {
  public:
    std::string path;
    Ref<RawImage> thumbnail;
    Ref<Node> waiting;  // shown until the thumbnail is there

    void setPicture(const std::string& picturePath);
    // The cell's tap: the pick ends with this picture.
    void Pick();
    void onFrame() override;

  private:
    bool shown_ = false;
};

}  // namespace qelt
