#pragma once
// One picture of the gallery picker's grid: its thumbnail (a centred square of it) once the worker has
// decoded it, a mark while it waits, and another when the file cannot be shown (not a picture, broken,
// too big, not readable); a tap picks the picture.
//   { "type": "GalleryCell", "thumbnail": "#thumb:RawImage", "waiting": "#wait", "unreadable": "#bad" }
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class RawImage;

class GalleryCell : public Component {
  public:
    std::string path;
    Ref<RawImage> thumbnail;
    Ref<Node> waiting;     // shown until the thumbnail is there
    Ref<Node> unreadable;  // shown instead once the thumbnail cannot be made

    void setPicture(const std::string& picturePath);
    // The cell's tap: the pick ends with this picture.
    void Pick();
    void onFrame() override;

  private:
    bool shown_ = false;
};

}  // namespace qelt
