#pragma once
// Rasters of SVG files per (file, pixel size), so art is drawn crisp at the size it is shown and
// rendered once while that size holds. Thread-safe.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/render/SvgImage.h"

namespace qelt {

class SvgCache {
  public:
    // The engine's shared cache.
    static SvgCache& shared();

    // The parsed file (loaded on first use); nullptr when it cannot be read.
    std::shared_ptr<SvgImage> image(const std::string& path);
    // The file rasterized at width x height pixels (each at least 1, at most 8192).
    std::shared_ptr<Texture> raster(const std::string& path, int width, int height);
    // Drop rasters not asked for during the last `frames` calls of endFrame().
    void endFrame(int keepFrames = 120);
    // Number of rasters held.
    size_t rasterCount() const;
    void clear();

  private:
    struct Raster {
        std::shared_ptr<Texture> texture;
        uint64_t lastUsed = 0;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<SvgImage>> images_;
    std::unordered_map<std::string, Raster> rasters_;
    std::string key_;
    uint64_t frame_ = 0;
};

}  // namespace qelt
