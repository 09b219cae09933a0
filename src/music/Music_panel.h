#pragma once
// The song list. Each time it is shown it clears its rows (all but the container's permanent last
// child) and scans the folders directly under the storage root for ".mp3" and ".wav" files, one row
// per frame, each new row first, behind a loading indicator. Hiding it stops a scan where it waits.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Music_item;
class Text;

class Music_panel : public Component {
  public:
    Ref<Node> contentTransform;    // parent of the rows; its last child stays
    Ref<Music_item> boxItem;       // the row template
    std::vector<std::string> mp3;  // every path found by this panel's scans, never cleared
    Ref<Node> Loading_img;
    std::string path;  // the storage root of the last scan
    // The line under the rows: `foundText` while and after a scan that finds songs; after one that
    // finds none, `noSongsText` followed by where a song would be found ("<root>/Music").
    Ref<Text> listEnd;
    std::string foundText;
    std::string noSongsText;

    void onEnable() override;
    // The list's close control: hides the list, which stops a scan where it waits.
    void Close();
    // Lists the songs one folder level below `DefaultPath`, a row per song and a frame per row.
    Routine GetallMusicFromStorage(std::string DefaultPath);
};

}  // namespace qelt
