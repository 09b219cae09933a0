#pragma once
// One row of the saved-video list: the video's full path and its file name; play opens the
// full-screen player, delete removes the file and rebuilds the list, share does nothing yet.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Text;

class Video_item : public Component {
  public:
    std::string videopath;
    Ref<Text> path_txt;

    void Play_btn();
    void Delete_btn();
    void OnshareBtn();
    // Waits for the end of the frame; `filePath` is not used.
    Routine ShareVideo(std::string filePath);
};

}  // namespace qelt
