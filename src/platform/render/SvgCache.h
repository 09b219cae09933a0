#pragma once
// Rasters of SVG files per (file, pixel size), so art is drawn crisp at the size it is shown and
// rendered once while that size holds. Thread-safe.
//
// Rasters are kept by a memory budget, not by age: coming back to a screen left a while ago finds its art
// still there, while a long session with many sizes (a resized window, zooming art) stays bounded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/render/SvgImage.h"

namespace qelt {

class SvgCache {
  public:
    // About 25 full-window rasters at 720 x 1280; all of the app's screens together take about a third.
    static constexpr size_t kDefaultBudgetBytes = size_t(96) << 20;
    // Art drawn within this many endFrame() calls is kept even over the budget: a frame is several
    // renders (cameras, the screen, a recording), and a frame that needs more than the budget must not
    // rasterize its art again every frame.
    static constexpr uint64_t kInUseFrames = 8;

    // The engine's shared cache.
    static SvgCache& shared();

    // The parsed file (loaded on first use); nullptr when it cannot be read.
    std::shared_ptr<SvgImage> image(const std::string& path);
    // The file rasterized at width x height pixels (each at least 1, at most 8192). Art already rasterized
    // at several sizes gets a raster of a grid size at most 3% larger, same aspect, or one already made
    // at most a grid step above that and of the same shape within a hundredth: draw it scaled.
    std::shared_ptr<Texture> raster(const std::string& path, int width, int height);
    // After each render: while the rasters take more than the budget, the least recently drawn that are
    // not in use are dropped.
    void endFrame();
    void setBudget(size_t bytes);
    // Number of rasters held, and their pixel memory.
    size_t rasterCount() const;
    size_t rasterBytes() const;
    void clear();

  private:
    void setKey(const std::string& path, int width, int height);
    struct Raster {
        std::shared_ptr<Texture> texture;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    // A raster of `path` that serves for width x height, or rasters_.end().
    std::unordered_map<std::string, Raster>::iterator fitting(const std::string& path, int width, int height);
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<SvgImage>> images_;
    std::unordered_map<std::string, Raster> rasters_;
    std::unordered_map<std::string, int> sizesRendered_;  // per file
    std::string key_, fitKey_;
    uint64_t frame_ = 0;
    size_t bytes_ = 0;
    size_t budget_ = kDefaultBudgetBytes;
};

}  // namespace qelt
