/*
 * Turns the files on disk into rows: onEnable fills VideoPaths, then Generate_item destroys the
 * old rows and clones the template once per path. The list is the link between the two steps, so
 * calling Generate_item alone repeats the last scan's result.
 */
#include "videos/Videolist_panel.h"

#include <filesystem>
#include <stdexcept>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Text.h"
#include "shell/Main_panel.h"
#include "shell/StorageLocations.h"
#include "shell/Uimanager.h"
#include "videos/Video_item.h"

namespace qelt {

QELT_COMPONENT(Videolist_panel, t) {
    t.field("VideoPaths", &Videolist_panel::VideoPaths);
    t.field("video_Item", &Videolist_panel::video_Item);
    t.field("parentOfitem", &Videolist_panel::parentOfitem);
    t.field("recordingDirectory", &Videolist_panel::recordingDirectory);
    t.op("Generate_item", &Videolist_panel::Generate_item);
    t.op("Onback_btn", &Videolist_panel::Onback_btn);
}

void Videolist_panel::onEnable() {
    // This override hides the base version, so the base's own enable work has to be called
    // explicitly.
    BackKeyHandler::onEnable();
    namespace fs = std::filesystem;
    VideoPaths.clear();
    recordingDirectory = storageRoot();
    Log::info(recordingDirectory);
    // Must stay equal to appFolder(), the folder Uimanager creates.
    recordingDirectory += "/Corvatel_qelt";
    std::error_code ec;
    fs::directory_iterator it(recordingDirectory, ec), end;
    // A read error ends the loop without throwing and is reported below, before any row is
    // replaced.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        std::error_code typeError;
        // The suffix test is case-sensitive, so "a.MP4" is left out. If the type cannot be read,
        // the path is kept.
        if (path.ends_with(".mp4") && !it->is_directory(typeError)) VideoPaths.push_back(path);
    }
    if (ec)
        throw std::runtime_error("cannot list the videos: cannot read " + recordingDirectory + ": " +
                                 ec.message());
    Generate_item();
}

void Videolist_panel::Generate_item() {
    Log::info("Generate_prfab");
    Node& parent = *parentOfitem;
    for (size_t i = 0; i < parent.childCount(); ++i) Engine::instance().destroy(parent.child(i));
    for (const std::string& path : VideoPaths) {
        Node* row = Engine::instance().clone(video_Item->node(), &parent);
        auto* item = row->getComponent<Video_item>();
        // In "/a/b/clip.mp4" the last slash is at 4, so the label is "clip.mp4". With no slash,
        // npos + 1 wraps to 0 and the whole path is shown.
        item->path_txt->text = path.substr(path.find_last_of('/') + 1);
        item->videopath = path;
    }
}

void Videolist_panel::Onback_btn() {
    Uimanager::instance().main_Panel->node().setActive(true);
    node().setActive(false);
}

}  // namespace qelt
