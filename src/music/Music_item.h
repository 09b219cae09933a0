#pragma once
// One row of the song list: the song's full path and the text showing its file name. Tapping the row
// hands the path to the editor controller.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Text;

class Music_item : public Component {
  public:
    std::string path;
    Ref<Text> Name;

    void OnItemClick();
};

}  // namespace qelt
