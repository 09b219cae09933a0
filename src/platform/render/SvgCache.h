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
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/SvgImage.h"

namespace qelt {

class BandPool;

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
    struct Want {
        const std::string* path;
        int width, height;
        std::shared_ptr<Texture> texture;  // prefetch's answer: what raster() would have returned
    };
    // The rasters raster() called with `wants` in this order would return, in their `texture`; those it
    // would render one by one are rendered at once on `pool`, so a frame's new art costs the longest of
    // them instead of their sum. Each raster depends on its file and size only.
    void prefetch(std::span<Want> wants, BandPool& pool);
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
    // Whether the raster under `key`, of rasterWidth x rasterHeight, is of `path` and serves for width x
    // height.
    bool serves(const std::string& key, const std::string& path, int rasterWidth, int rasterHeight, int width,
                int height);
    // A raster of `path` that serves for width x height, or rasters_.end().
    std::unordered_map<std::string, Raster>::iterator fitting(const std::string& path, int width, int height);
    // Under the lock: leaves in key_ (and width, height) the size raster() asks for (snapped up once the
    // file has been rendered at a few sizes); whether held() then, or fit() finds a raster that serves.
    template <class Held, class Fit>
    bool resolve(const std::string& path, int& width, int& height, const Held& held, const Fit& fit);
    void keep(std::shared_ptr<Texture> texture);
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<SvgImage>> images_;
    std::unordered_map<std::string, Raster> rasters_;
    std::unordered_map<std::string, int> sizesRendered_;  // per file
    struct Pending {
        std::string key;
        std::shared_ptr<SvgImage> image;
        int width, height;
        std::shared_ptr<Texture> texture;
    };
    std::vector<Pending> pending_;  // prefetch's; one prefetch at a time
    std::vector<int> pendingOfWant_;
    std::mutex prefetchMutex_;
    std::string key_, fitKey_;
    uint64_t frame_ = 0;
    size_t bytes_ = 0;
    size_t budget_ = kDefaultBudgetBytes;
};

}  // namespace qelt
