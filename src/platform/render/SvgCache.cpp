#include "platform/render/SvgCache.h"

#include <algorithm>
#include <cmath>

namespace qelt {

SvgCache& SvgCache::shared() {
    static SvgCache cache;
    return cache;
}

std::shared_ptr<SvgImage> SvgCache::image(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        auto it = images_.find(path);
        if (it != images_.end()) return it->second;
    }
    // Parsed outside the lock, so that a scene's pictures load on several threads at once.
    auto img = SvgImage::load(path);
    std::lock_guard lock(mutex_);
    // A failed load is remembered too, so a missing file logs once, not every frame. Of two threads
    // that parsed the same file, the first one kept is what everyone gets.
    return images_.emplace(path, img).first->second;
}

namespace {

// Art drawn at many sizes (a glow swelling with the beat) snaps up to a grid of sizes 2^(1/24) apart, so
// it is rasterized a few times an export instead of at every frame's size; drawn at most 3% smaller than
// rastered, nobody can tell while it moves.
constexpr int kSizesBeforeSnapping = 4;
constexpr double kStepsPerOctave = 24;

void snapUp(int& width, int& height) {
    const int longest = std::max(width, height);
    const double grid =
        std::ceil(std::exp2(std::ceil(std::log2(double(longest)) * kStepsPerOctave) / kStepsPerOctave));
    const double scale = std::min(grid, 8192.0) / longest;
    width = std::clamp(int(std::lround(width * scale)), width, 8192);
    height = std::clamp(int(std::lround(height * scale)), height, 8192);
}

}  // namespace

void SvgCache::setKey(const std::string& path, int width, int height) {
    key_.assign(path);
    key_ += '@';
    key_ += std::to_string(width);
    key_ += 'x';
    key_ += std::to_string(height);
}

// A snapped size's short side still follows the rounding of the size asked (a pulsing picture asks for
// 290 x 407 and 291 x 407 by turns): a raster of the same art at most a grid step larger on each side and
// of the same shape within a hundredth serves as well, so it is not rasterized again (and the budget not
// overrun by near copies).
std::unordered_map<std::string, SvgCache::Raster>::iterator SvgCache::fitting(const std::string& path,
                                                                              int width, int height) {
    const double grid = std::exp2(1 / kStepsPerOctave), aspect = double(width) / height;
    auto best = rasters_.end();
    for (auto it = rasters_.begin(); it != rasters_.end(); ++it) {
        const Texture& t = *it->second.texture;
        if (t.width() < width || t.height() < height || t.width() > width * grid + 1 ||
            t.height() > height * grid + 1 || std::fabs(double(t.width()) / t.height() - aspect) > 0.01)
            continue;
        // The same art: its key is this path at the raster's own size (a path may hold '@' itself).
        fitKey_.assign(path);
        fitKey_ += '@';
        fitKey_ += std::to_string(t.width());
        fitKey_ += 'x';
        fitKey_ += std::to_string(t.height());
        if (it->first != fitKey_) continue;
        if (best == rasters_.end() || t.width() < best->second.texture->width()) best = it;
    }
    return best;
}

std::shared_ptr<Texture> SvgCache::raster(const std::string& path, int width, int height) {
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    auto img = image(path);
    if (!img) return nullptr;
    std::lock_guard lock(mutex_);
    setKey(path, width, height);
    auto it = rasters_.find(key_);
    if (it == rasters_.end()) {
        int& sizes = sizesRendered_[path];
        if (sizes >= kSizesBeforeSnapping) {
            snapUp(width, height);
            setKey(path, width, height);
            it = rasters_.find(key_);
            if (it == rasters_.end()) it = fitting(path, width, height);
        }
        if (it == rasters_.end()) {
            auto texture = img->render(width, height);
            const size_t bytes = size_t(texture->stride()) * size_t(texture->height());
            it = rasters_.emplace(key_, Raster{std::move(texture), bytes, 0}).first;
            bytes_ += bytes;
            ++sizes;
        }
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

void SvgCache::endFrame() {
    std::lock_guard lock(mutex_);
    ++frame_;
    // Over budget only after new art was rendered, so the scan costs nothing in a steady frame.
    while (bytes_ > budget_) {
        auto oldest = rasters_.end();
        for (auto it = rasters_.begin(); it != rasters_.end(); ++it)
            if (frame_ - it->second.lastUsed > kInUseFrames &&
                (oldest == rasters_.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        if (oldest == rasters_.end()) break;
        bytes_ -= oldest->second.bytes;
        rasters_.erase(oldest);
    }
}

void SvgCache::setBudget(size_t bytes) {
    std::lock_guard lock(mutex_);
    budget_ = bytes;
}

size_t SvgCache::rasterCount() const {
    std::lock_guard lock(mutex_);
    return rasters_.size();
}

size_t SvgCache::rasterBytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void SvgCache::clear() {
    std::lock_guard lock(mutex_);
    images_.clear();
    rasters_.clear();
    sizesRendered_.clear();
    bytes_ = 0;
}

}  // namespace qelt
