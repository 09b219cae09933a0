#pragma once
// The renderer's filter stage: runs a chain of PixelFilters over a picture, each filter band-parallel
// on the renderer's pool, ping-ponging between buffers that are kept from frame to frame.
//   FilterStage stage;
//   stage.run(pool, pixels, 720, 1280, chain, target.pixels());   // last pass straight into target
// PictureFilters keeps one stage per filtered picture and the picture drawn at its filtered size.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/BandPool.h"
#include "platform/render/PixelFilter.h"
#include "platform/render/Texture.h"

namespace qelt {

class FilterStage {
  public:
    static constexpr int kBandRows = 32;

    // Runs every filter of `chain` in order over `input` (width x height, rows top-down, width pixels
    // apart). The last pass writes to `output` when given (it must not be `input`), else to a kept
    // buffer. Returns the result (`input` itself for an empty chain).
    const uint32_t* run(BandPool& pool, const uint32_t* input, int width, int height, FilterChain chain,
                        uint32_t* output = nullptr);

  private:
    std::vector<uint32_t> buffers_[2];
};

class PictureFilters {
  public:
    // `source`'s rect (sx, sy, sw, sh: pixels, top-down) drawn at width x height and put through
    // `chain`; the texture is the filter's own and is overwritten by the next call for the same chain
    // and size. `frame` marks the entry as used; a new size for a chain forgets that chain's sizes not
    // used in `frame`.
    std::shared_ptr<Texture> filtered(BandPool& pool, FilterChain chain,
                                      const std::shared_ptr<Texture>& source, float sx, float sy, float sw,
                                      float sh, int width, int height, uint64_t frame);
    // Forgets pictures not filtered for more than `keepFrames` frames.
    void endFrame(uint64_t frame, int keepFrames);
    size_t size() const { return entries_.size(); }

  private:
    struct Key {
        const void* chain;
        int width, height;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.chain) ^ (size_t(k.width) << 20) ^ size_t(k.height);
        }
    };
    struct Entry {
        std::weak_ptr<Texture> source;
        uint64_t sourceVersion = 0;
        float sx = 0, sy = 0, sw = 0, sh = 0;
        std::shared_ptr<Texture> input, output;
        FilterStage stage;
        uint64_t lastUsed = 0;
    };
    void drawInput(Entry& e, const std::shared_ptr<Texture>& source);

    std::unordered_map<Key, Entry, KeyHash> entries_;
};

}  // namespace qelt
