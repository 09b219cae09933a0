#pragma once
// The saved-video list. Each time it is shown it rescans the app folder and rebuilds one row per
// ".mp4" file directly in it, in the order the file system lists them; its back control, and the back
// key, return home.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/BackKey.h"

namespace qelt {

class Video_item;

class Videolist_panel : public BackKeyHandler {
  public:
    std::vector<std::string> VideoPaths;  // full paths found by the last scan, in listing order
    Ref<Video_item> video_Item;           // the row template
    Ref<Node> parentOfitem;               // the rows' parent; its layout places them
    std::string recordingDirectory;       // the folder scanned last

    void onEnable() override;
    // Replaces every row with one per path of VideoPaths.
    void Generate_item();
    void Onback_btn();

  private:
    void onBack() override { Onback_btn(); }
};

}  // namespace qelt
