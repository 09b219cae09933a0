/*
 * Keeps a pixel buffer whose rows are stored top-down but looked up from the bottom left, and
 * copies it into textures.
 */
#include "platform/render/RenderTarget.h"

#include <algorithm>
#include <cstring>

namespace qelt {

void RenderTarget::resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // At the same size the old pixels stay; a new size sets them all to zero.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * height, 0u);
}

uint32_t RenderTarget::argb(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // With a height of 10, y = 0 reads stored row 9.
    return pixels_[static_cast<size_t>(height_ - 1 - y) * width_ + x];
}

Color32 RenderTarget::pixel(int x, int y) const {
    uint32_t p = argb(x, y);
    uint32_t a = p >> 24;
    if (a == 0) return {};
    auto div = [a](uint32_t v) {
        // Rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap is for a
        // channel larger than its alpha.
        return static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
    };
    return {div((p >> 16) & 255), div((p >> 8) & 255), div(p & 255), static_cast<uint8_t>(a)};
}

void RenderTarget::copyTo(Texture& texture) const {
    if (texture.width() != width_ || texture.height() != height_) texture.reinitialize(width_, height_);
    std::memcpy(texture.argb(), pixels_.data(), pixels_.size() * 4);
    texture.markChanged();
}

}  // namespace qelt
