/*
 * Fills the picker's panel with one cloned cell per picture and turns the cancel control and back
 * key into an answer without a path. show gives each cell its path and queues the matching
 * thumbnail; the cells later fetch the results from the shared cache themselves.
 */
#include "platform/gallery/GalleryPickerPanel.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/gallery/GalleryCell.h"
#include "platform/gallery/GalleryPicker.h"
#include "platform/gallery/ThumbnailCache.h"
#include "platform/ui/Text.h"

namespace qelt {

QELT_COMPONENT(GalleryPickerPanel, t) {
    t.field("title", &GalleryPickerPanel::title);
    t.field("content", &GalleryPickerPanel::content);
    t.field("cellTemplate", &GalleryPickerPanel::cellTemplate);
    t.field("emptyNotice", &GalleryPickerPanel::emptyNotice);
    t.op("Cancel", &GalleryPickerPanel::Cancel);
}

void GalleryPickerPanel::show(const std::string& titleText, const std::string& mime,
                              const std::vector<std::string>& paths) {
    title->text = titleText;
    (void)mime;
    emptyNotice->setActive(paths.empty());
    auto& cache = ThumbnailCache::shared();
    for (size_t i = 0; i < paths.size(); ++i) {
        Node* cell = Engine::instance().clone(cellTemplate->node(), content.get());
        cell->name = "GalleryThumb" + std::to_string(i);
        // The template is kept inactive, so its copy has to be switched on.
        cell->setActive(true);
        cell->getComponent<GalleryCell>()->setPicture(paths[i]);
        // Cells only look thumbnails up, so without this request a new picture would stay on its
        // waiting mark.
        cache.request(paths[i]);
    }
    // Waits after the loop, so the workers can decode the whole batch side by side.
    if (GalleryPicker::waitsForThumbnails()) cache.waitIdle();
}

void GalleryPickerPanel::Cancel() {
    GalleryPicker::answer(std::nullopt);
}

void GalleryPickerPanel::onBack() {
    Cancel();
}

}  // namespace qelt
