#pragma once
// A per-pixel look on a picture's drawn pixels, or on a camera's whole frame: the renderer's filter
// stage. A component that is also a PixelFilter and sits, running, on the node of an Image (or of a
// Camera) is applied to that picture (or to what that camera drew), in the node's component order.
//
// The stage draws the picture into a texture of its drawn size in its own space, then runs each
// filter over the whole of it, rows cut into bands on the renderer's threads. A filter reads any pixel
// of its input, so a distortion may read across band edges.
#include <cstdint>
#include <span>
#include <vector>

namespace qelt {

class Node;

// One filter's pass over one picture: premultiplied ARGB, rows top-down, `width` pixels apart.
struct FilterPass {
    const uint32_t* src = nullptr;
    uint32_t* dst = nullptr;
    int width = 0, height = 0;
};

class PixelFilter {
  public:
    virtual ~PixelFilter() = default;
    // Main thread, once per picture and frame before any rows: take the clock, fill the tables for a
    // picture of width x height (allocating only when that size changes).
    virtual void beginPass(int width, int height) {
        (void)width;
        (void)height;
    }
    // Whether the filter fills tables by rows (prepareRows), so the stage runs that round first.
    virtual bool preparesRows() const { return false; }
    // After beginPass and before any filterRows of the pass, from several threads at once for
    // different rows [y0, y1) (the bands of filterRows): fills only the parts of the filter's tables
    // that those rows own, reading what beginPass set. A table too slow to fill on the main thread.
    virtual void prepareRows(int y0, int y1, int width, int height) {
        (void)y0, (void)y1, (void)width, (void)height;
    }
    // Rows [y0, y1) of pass.dst. Called from several threads at once for different rows: reads only.
    virtual void filterRows(const FilterPass& pass, int y0, int y1) const = 0;
};

// The filters of a picture or camera for this frame, in order.
using FilterChain = std::span<PixelFilter* const>;

// Fills `out` with the running PixelFilter components of `node`, in component order.
void collectFilters(const Node& node, std::vector<PixelFilter*>& out);

}  // namespace qelt
