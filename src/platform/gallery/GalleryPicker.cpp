/*
 * Runs one gallery pick at a time, from opening the panel to calling back with the chosen path.
 * GetImageFromGallery stores the callback and a ref to the panel, which it fills from pictures();
 * a cell, the cancel control or another caller then ends the pick through answer. During the
 * callback, answer can leave an already loaded texture for LoadImageAtPath to reuse. This state
 * sits in function-local statics shared by the whole process.
 */
#include "platform/gallery/GalleryPicker.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/gallery/GalleryPickerPanel.h"
#include "platform/gallery/ThumbnailCache.h"
#include "platform/render/Texture.h"

namespace qelt {

namespace {

namespace fs = std::filesystem;

struct OpenPick {
    GalleryPicker::PickCallback callback;
    Ref<GalleryPickerPanel> panel;
};

std::optional<OpenPick>& openPick() {
    static std::optional<OpenPick> pick;
    return pick;
}

// The picture answer() hands on to its callback's load, for that call only.
struct HandedOn {
    std::string path;
    std::shared_ptr<Texture> texture;
};

HandedOn& handedOn() {
    static HandedOn handed;
    return handed;
}

bool& waitForThumbnails() {
    static bool wait = false;
    return wait;
}

// Judges by the extension alone, in any letter case, so a broken .JPG is still listed and its cell
// has to report it as unreadable.
bool isPictureFile(const fs::path& p) {
    std::string ext = p.extension().string();
    // Going through unsigned char matters because tolower is undefined for negative char values,
    // which bytes of non-ASCII names can be.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

GalleryPermission GalleryPicker::GetImageFromGallery(PickCallback callback, const std::string& title,
                                                     const std::string& mime) {
    if (isOpen()) return GalleryPermission::Denied;
    Node* root = Engine::instance().instantiateTemplate("platform/gallery_picker",
                                                        Engine::instance().persistentScene());
    if (!root) return GalleryPermission::Denied;
    auto* panel = root->getComponent<GalleryPickerPanel>();
    // Stored before show, so the pick already counts as open while the panel is being filled.
    openPick() = OpenPick{std::move(callback), Ref<GalleryPickerPanel>(panel)};
    panel->show(title, mime, pictures());
    return GalleryPermission::Granted;
}

std::shared_ptr<Texture> GalleryPicker::LoadImageAtPath(const std::string& path, int maxSize,
                                                        bool markTextureNonReadable, bool generateMipmaps,
                                                        bool linearColorSpace) {
    HandedOn& handed = handedOn();
    std::shared_ptr<Texture> texture =
        handed.texture && handed.path == path ? std::move(handed.texture) : Texture::create(1, 1);
    // Emptied whether or not it matched, so the first load in the callback uses up the offer, even
    // a load of another path.
    handed = {};
    if (!texture->loadFile(path)) return nullptr;
    if (maxSize > 0) texture = halvedToFit(std::move(texture), maxSize);
    if (generateMipmaps) texture->generateMipmaps();
    texture->readable = !markTextureNonReadable;
    texture->linear = linearColorSpace;
    return texture;
}

bool GalleryPicker::isOpen() {
    return openPick().has_value();
}

void GalleryPicker::answer(std::optional<std::string> path, std::shared_ptr<Texture> loaded) {
    if (!openPick()) {
        Log::warning("gallery: no pick is open to answer");
        return;
    }
    OpenPick pick = std::move(*openPick());
    // Closed before the callback runs, so the callback sees no open pick and may start a new one.
    // The same order keeps dropQueued above the callback, where it cannot discard requests made by
    // that new panel.
    openPick().reset();
    if (pick.panel) Engine::instance().destroy(&pick.panel->node());
    // Thumbnails nobody will see are not decoded: a pick made at once decodes none.
    ThumbnailCache::shared().dropQueued();
    // Copies the path here because the next line moves it away.
    if (loaded && path) handedOn() = {*path, std::move(loaded)};
    pick.callback(std::move(path));
    // Drops a texture the callback did not load, so that a later load of the same path cannot pick
    // it up.
    handedOn() = {};
}

std::vector<std::string> GalleryPicker::pictures() {
    const std::string root = Application::settings().storageRoot;
    struct Found {
        fs::file_time_type modified;
        std::string path;
    };
    std::vector<Found> found;
    for (const char* folder : {"DCIM", "Pictures", "Download"}) {
        std::error_code ec;
        fs::recursive_directory_iterator it(root + "/" + folder,
                                            fs::directory_options::skip_permission_denied, ec),
            end;
        // A missing folder sets ec and gives no rounds; an error while stepping ends this folder
        // but keeps what was found.
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (!it->is_regular_file(typeError) || !isPictureFile(it->path())) continue;
            // If the time cannot be read it comes back as the earliest possible one, which sorts
            // the picture last.
            found.push_back({it->last_write_time(typeError), it->path().string()});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Directory order is unspecified, so the path decides between equal times and keeps the
        // list repeatable.
        return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
    });
    std::vector<std::string> paths;
    for (Found& f : found) paths.push_back(std::move(f.path));
    return paths;
}

void GalleryPicker::setWaitForThumbnails(bool wait) {
    waitForThumbnails() = wait;
}

bool GalleryPicker::waitsForThumbnails() {
    return waitForThumbnails();
}

void GalleryPicker::reset() {
    // The panel's node is not destroyed here, and the thumbnail waiting setting keeps its value.
    openPick().reset();
}

}  // namespace qelt
