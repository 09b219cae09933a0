#include "platform/render/SvgCache.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/render/BandPool.h"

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
bool SvgCache::serves(const std::string& key, const std::string& path, int rasterWidth, int rasterHeight,
                      int width, int height) {
    const double grid = std::exp2(1 / kStepsPerOctave), aspect = double(width) / height;
    if (rasterWidth < width || rasterHeight < height || rasterWidth > width * grid + 1 ||
        rasterHeight > height * grid + 1 || std::fabs(double(rasterWidth) / rasterHeight - aspect) > 0.01)
        return false;
    // The same art: its key is this path at the raster's own size (a path may hold '@' itself).
    fitKey_.assign(path);
    fitKey_ += '@';
    fitKey_ += std::to_string(rasterWidth);
    fitKey_ += 'x';
    fitKey_ += std::to_string(rasterHeight);
    return key == fitKey_;
}

std::unordered_map<std::string, SvgCache::Raster>::iterator SvgCache::fitting(const std::string& path,
                                                                              int width, int height) {
    auto best = rasters_.end();
    for (auto it = rasters_.begin(); it != rasters_.end(); ++it) {
        const Texture& t = *it->second.texture;
        if (serves(it->first, path, t.width(), t.height(), width, height) &&
            (best == rasters_.end() || t.width() < best->second.texture->width()))
            best = it;
    }
    return best;
}

template <class Held, class Fit>
bool SvgCache::resolve(const std::string& path, int& width, int& height, const Held& held, const Fit& fit) {
    setKey(path, width, height);
    if (held()) return true;
    if (sizesRendered_[path] < kSizesBeforeSnapping) return false;
    snapUp(width, height);
    setKey(path, width, height);
    return held() || fit();
}

// Under the lock: `texture` kept under key_.
void SvgCache::keep(std::shared_ptr<Texture> texture) {
    const size_t bytes = size_t(texture->stride()) * size_t(texture->height());
    if (rasters_.emplace(key_, Raster{std::move(texture), bytes, frame_}).second) bytes_ += bytes;
}

std::shared_ptr<Texture> SvgCache::raster(const std::string& path, int width, int height) {
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    auto img = image(path);
    if (!img) return nullptr;
    std::lock_guard lock(mutex_);
    auto it = rasters_.end();
    const auto held = [&] { return (it = rasters_.find(key_)) != rasters_.end(); };
    const auto fit = [&] { return (it = fitting(path, width, height)) != rasters_.end(); };
    if (!resolve(path, width, height, held, fit)) {
        keep(img->render(width, height));
        ++sizesRendered_[path];
        it = rasters_.find(key_);
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

void SvgCache::prefetch(std::span<Want> wants, BandPool& pool) {
    std::lock_guard once(prefetchMutex_);
    pending_.clear();
    pendingOfWant_.assign(wants.size(), -1);
    for (size_t w = 0; w < wants.size(); ++w) {
        Want& want = wants[w];
        want.texture = nullptr;
        auto img = image(*want.path);
        if (!img) continue;
        const std::string& path = *want.path;
        int width = std::clamp(want.width, 1, 8192), height = std::clamp(want.height, 1, 8192);
        std::lock_guard lock(mutex_);
        // What raster() would find, counting the rasters earlier wants render as held already.
        auto it = rasters_.end();
        int& pendingIndex = pendingOfWant_[w];
        const auto held = [&] {
            if ((it = rasters_.find(key_)) != rasters_.end()) return true;
            for (size_t i = 0; i < pending_.size(); ++i)
                if (pending_[i].key == key_) pendingIndex = int(i);
            return pendingIndex >= 0;
        };
        const auto fit = [&] {
            it = fitting(path, width, height);
            int bestWidth = it == rasters_.end() ? INT_MAX : it->second.texture->width();
            for (size_t i = 0; i < pending_.size(); ++i) {
                const Pending& p = pending_[i];
                if (p.width < bestWidth && serves(p.key, path, p.width, p.height, width, height)) {
                    it = rasters_.end();
                    pendingIndex = int(i);
                    bestWidth = p.width;
                }
            }
            return it != rasters_.end() || pendingIndex >= 0;
        };
        if (resolve(path, width, height, held, fit)) {
            if (it != rasters_.end()) {
                it->second.lastUsed = frame_;
                want.texture = it->second.texture;
            }
            continue;
        }
        ++sizesRendered_[path];
        pendingIndex = int(pending_.size());
        pending_.push_back({key_, std::move(img), width, height, nullptr});
    }
    if (pending_.empty()) return;
    auto job = [this](int i) {
        Pending& p = pending_[size_t(i)];
        p.texture = p.image->render(p.width, p.height);
    };
    pool.run(int(pending_.size()), job);
    std::lock_guard lock(mutex_);
    for (size_t w = 0; w < wants.size(); ++w)
        if (pendingOfWant_[w] >= 0) wants[w].texture = pending_[size_t(pendingOfWant_[w])].texture;
    for (Pending& p : pending_) {
        key_ = p.key;
        keep(std::move(p.texture));
    }
    pending_.clear();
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
