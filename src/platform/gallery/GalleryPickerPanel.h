#pragma once
// The desktop gallery picker's panel: a title, a scrolling grid of picture thumbnails (a tap picks
// that picture), a notice when there are none, and a cancel control (or the back key). Made by
// GalleryPicker on an overlay canvas of its own, so it is never recorded.
//   { "type": "GalleryPickerPanel", "title": "#title:Text", "content": "#grid", "cellTemplate":
//     "#cell:GalleryCell" (an inactive copy kept for cloning), "emptyNotice": "#empty" }
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/BackKey.h"

namespace qelt {

class GalleryCell;
class Text;

class GalleryPickerPanel : public BackKeyHandler {
  public:
    Ref<Text> title;
    Ref<Node> content;  // parent of the cells; its layout places them
    Ref<GalleryCell> cellTemplate;
    Ref<Node> emptyNotice;

    // One cell per picture, in order, named "GalleryThumb0", "GalleryThumb1", ...
    void show(const std::string& titleText, const std::string& mime, const std::vector<std::string>& paths);
    // The cancel control: ends the pick with no picture.
    void Cancel();

  private:
    // The back key cancels too, as it does the phone's own picker.
    void onBack() override;
};

}  // namespace qelt
