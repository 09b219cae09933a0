#include "platform/render/SvgCache.h"

#include <algorithm>

namespace qelt {

SvgCache& SvgCache::shared() {
    static SvgCache cache;
    return cache;
}

std::shared_ptr<SvgImage> SvgCache::image(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = images_.find(path);
    if (it != images_.end()) return it->second;
    auto img = SvgImage::load(path);
    // A failed load is remembered too, so a missing file logs once, not every frame.
    images_.emplace(path, img);
    return img;
}

std::shared_ptr<Texture> SvgCache::raster(const std::string& path, int width, int height) {
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    auto img = image(path);
    if (!img) return nullptr;
    std::lock_guard lock(mutex_);
    key_.assign(path);
    key_ += '@';
    key_ += std::to_string(width);
    key_ += 'x';
    key_ += std::to_string(height);
    auto it = rasters_.find(key_);
    if (it == rasters_.end()) it = rasters_.emplace(key_, Raster{img->render(width, height), 0}).first;
    it->second.lastUsed = frame_;
    return it->second.texture;
}

void SvgCache::endFrame(int keepFrames) {
    std::lock_guard lock(mutex_);
    ++frame_;
    std::erase_if(rasters_,
                  [&](const auto& kv) { return frame_ - kv.second.lastUsed > uint64_t(keepFrames); });
}

size_t SvgCache::rasterCount() const {
    std::lock_guard lock(mutex_);
    return rasters_.size();
}

void SvgCache::clear() {
    std::lock_guard lock(mutex_);
    images_.clear();
    rasters_.clear();
}

}  // namespace qelt
