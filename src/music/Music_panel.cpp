/*
 * Fills a scrolling list with the songs found one folder below the storage root. Enabling the
 * panel removes the old rows, resets the status line and starts a coroutine, which lists the
 * root's folders, then each folder's files, and clones the template row for each match. The
 * coroutine yields after every row, so the list grows over many frames, and the status line is
 * settled once the scan has ended.
 */
#include "music/Music_panel.h"

#include <filesystem>
#include <system_error>

#include "music/Music_item.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Text.h"
#include "shell/StorageLocations.h"

namespace qelt {

QELT_COMPONENT(Music_panel, t) {
    t.field("contentTransform", &Music_panel::contentTransform);
    t.field("boxItem", &Music_panel::boxItem);
    t.field("mp3", &Music_panel::mp3);
    t.field("Loading_img", &Music_panel::Loading_img);
    t.field("path", &Music_panel::path);
    t.field("listEnd", &Music_panel::listEnd);
    t.field("foundText", &Music_panel::foundText);
    t.field("noSongsText", &Music_panel::noSongsText);
    t.op("GetallMusicFromStorage", &Music_panel::GetallMusicFromStorage);
    t.op("Close", &Music_panel::Close);
}

namespace {

namespace fs = std::filesystem;

// The length test comes first because the unsigned subtraction would wrap for a string shorter
// than the suffix. The match is case-sensitive: "a.mp3" ends with ".mp3", "a.MP3" does not.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Names of the entries of `dir` that `keep` accepts, in the order the file system gives them.
template <class Keep>
std::vector<std::string> list(const std::string& dir, Keep keep, std::error_code& ec) {
    std::vector<std::string> names;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // An entry whose type cannot be read gets its own error code, so it does not end the walk
        // the way an error in `ec` does.
        std::error_code typeError;
        if (keep(*it, typeError)) names.push_back(it->path().filename().string());
    }
    return names;
}

}  // namespace

void Music_panel::onEnable() {
    Node& content = *contentTransform;
    const size_t n = content.childCount();
    // Written as i + 1 < n because n - 1 would wrap for an empty container. With four children, 0,
    // 1 and 2 go and 3 stays.
    for (size_t i = 0; i + 1 < n; ++i) Engine::instance().destroy(content.child(i));
    path = storageRoot();
    // An earlier scan may have left the no-songs message here.
    listEnd->text = foundText;
    Log::info(path);
    startRoutine("GetallMusicFromStorage", GetallMusicFromStorage(path));
}

void Music_panel::Close() {
    node().setActive(false);
}

// The path is taken by value so that the coroutine frame owns it across suspensions; a reference
// could dangle by the time the scan resumes.
Routine Music_panel::GetallMusicFromStorage(std::string DefaultPath) {
    Loading_img->setActive(true);
    Log::info(DefaultPath);
    std::error_code ec;
    const std::vector<std::string> directories = list(
        DefaultPath, [](const fs::directory_entry& e, std::error_code& err) { return e.is_directory(err); },
        ec);
    // Only an unreadable root ends the scan with an exception; errors in the folders below are
    // logged and passed over.
    if (ec)
        throw std::runtime_error("cannot list the songs: cannot read " + DefaultPath + ": " + ec.message());
    int found = 0;
    for (const std::string& dir : directories) {
        const std::string folder = DefaultPath + "/" + dir;
        const std::vector<std::string> files = list(
            folder, [](const fs::directory_entry& e, std::error_code& err) { return e.is_regular_file(err); },
            ec);
        if (ec) {
            // One unreadable folder (a protected one, a broken link) must not hide the songs of the others.
            Log::warning("song list: skipped " + folder + ": " + ec.message());
            ec.clear();
            continue;
        }
        for (const std::string& file : files) {
            const std::string song = folder + "/" + file;
            if (!endsWith(song, ".mp3") && !endsWith(song, ".wav")) continue;
            mp3.push_back(song);
            Node* row = Engine::instance().clone(boxItem->node(), contentTransform.get());
            // Going in at the front keeps the container's permanent last child last, so the next
            // onEnable() still spares it.
            row->setAsFirstSibling();
            auto* item = row->getComponent<Music_item>();
            item->Name->text = file;
            item->path = song;
            ++found;
            // The row is complete before the scan yields, so a frame never shows it with the
            // template's text or path.
            co_await EndOfFrame();
            Log::info("Files:::" + file);
        }
    }
    Loading_img->setActive(false);
    // An empty list alone would not say where songs go (a folder of an album folder is not scanned).
    if (found == 0) listEnd->text = noSongsText + DefaultPath + "/Music";
    co_await NextFrame();
}

}  // namespace qelt
