/*
 * Shows one picture's state by switching between three nodes: waiting, thumbnail and unreadable.
 * setPicture goes back to waiting, and onFrame then polls the thumbnail cache until it has a
 * texture or a failure. A tap hands the path to GalleryPicker::answer, which ends the pick.
 */
#include "platform/gallery/GalleryCell.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/gallery/GalleryPicker.h"
#include "platform/gallery/ThumbnailCache.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"

namespace qelt {

QELT_COMPONENT(GalleryCell, t) {
    t.field("path", &GalleryCell::path);
    t.field("thumbnail", &GalleryCell::thumbnail);
    t.field("waiting", &GalleryCell::waiting);
    t.field("unreadable", &GalleryCell::unreadable);
    t.op("Pick", &GalleryCell::Pick);
}

void GalleryCell::setPicture(const std::string& picturePath) {
    path = picturePath;
    shown_ = false;
    thumbnail->node().setActive(false);
    unreadable->setActive(false);
    waiting->setActive(true);
}

void GalleryCell::Pick() {
    GalleryPicker::answer(path);
}

void GalleryCell::onFrame() {
    // After either outcome the cell stops polling until setPicture clears the flag; a cell without
    // a path asks for nothing.
    if (shown_ || path.empty()) return;
    bool failed = false;
    auto texture = ThumbnailCache::shared().get(path, &failed);
    if (!texture) {
        // A waiting mark that stays would say "wait" about a file that will never show.
        if (failed) {
            waiting->setActive(false);
            unreadable->setActive(true);
            shown_ = true;
        }
        return;
    }
    // The centred square, so every cell is filled without stretching the picture.
    const float w = float(texture->width()), h = float(texture->height()), side = std::min(w, h);
    thumbnail->texture = texture;
    // For 400 by 300 pixels the side is 300, giving a rect at (0.125, 0) that is 0.75 wide and 1
    // high.
    thumbnail->uvRect = Rect{(w - side) / (2 * w), (h - side) / (2 * h), side / w, side / h};
    thumbnail->node().setActive(true);
    waiting->setActive(false);
    shown_ = true;
}

}  // namespace qelt
