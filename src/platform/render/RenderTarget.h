#pragma once
// Pixels a rasterizer draws into: premultiplied ARGB32, rows top-down, stride bytes apart.
#include <cstdint>
#include <vector>

#include "platform/render/Texture.h"

namespace qelt {

class RenderTarget {
  public:
    RenderTarget(int width = 1, int height = 1) { resize(width, height); }
    // Keeps the buffer when the size does not change.
    void resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 4; }
    uint32_t* pixels() { return pixels_.data(); }
    const uint32_t* pixels() const { return pixels_.data(); }
    // Premultiplied ARGB of one pixel, x from the left, y from the bottom (screen coordinates).
    uint32_t argb(int x, int y) const;
    // Straight-alpha colour of one pixel, x from the left, y from the bottom.
    Color32 pixel(int x, int y) const;
    // Copy into a texture (resized to match).
    void copyTo(Texture& texture) const;

  private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace qelt
