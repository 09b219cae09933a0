/*
 * Acts on one saved video through the path that the list panel writes into the row when it builds
 * it. Playing hands that path to the player, and deleting removes the file before asking the panel
 * to rescan.
 */
#include "videos/Video_item.h"

#include <filesystem>
#include <stdexcept>

#include "platform/engine/ClassRegistry.h"
#include "platform/media/FullScreenMovie.h"
#include "platform/ui/Text.h"
#include "shell/Uimanager.h"
#include "videos/Videolist_panel.h"

namespace qelt {

QELT_COMPONENT(Video_item, t) {
    t.field("videopath", &Video_item::videopath);
    t.field("path_txt", &Video_item::path_txt);
    t.op("Play_btn", &Video_item::Play_btn);
    t.op("Delete_btn", &Video_item::Delete_btn);
    t.op("OnshareBtn", &Video_item::OnshareBtn);
    t.op("ShareVideo", &Video_item::ShareVideo);
}

void Video_item::Play_btn() {
    FullScreenMovie::play(videopath);
}

void Video_item::Delete_btn() {
    std::error_code ec;
    // A file that is already gone is no error: the rebuilt list simply lacks it.
    std::filesystem::remove(videopath, ec);
    if (ec) throw std::runtime_error("cannot delete the video " + videopath + ": " + ec.message());
    Node& panel = Uimanager::instance().videolist_Panel->node();
    // Switching the panel off and on runs its onEnable, which rescans the folder and replaces the
    // rows, this one included. Nothing of this row should be used after that.
    panel.setActive(false);
    panel.setActive(true);
}

void Video_item::OnshareBtn() {
    startRoutine("ShareVideo", ShareVideo(videopath));
}

Routine Video_item::ShareVideo(std::string) {
    co_await EndOfFrame();
}

}  // namespace qelt
