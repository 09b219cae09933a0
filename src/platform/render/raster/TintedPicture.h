#pragma once
// Inside render/ only: a picture times a colour, channel by channel, composited over what is behind (or
// added to it) in one pass of our own, at whole pixels (a stamp) or through an affine map with bilinear
// filtering. No single pixman operator multiplies a coloured picture by a colour and then composites it;
// done with two, every pixel is read and written twice. pixman's rotated bilinear path fetches every pixel
// of the box a turned picture lies in; this reads only the rows' spans the picture covers.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/Texture.h"

namespace qelt {

// Premultiplied ARGB pixels with a stride in pixels.
struct PixelRect {
    uint32_t* data;
    int width, height, stride;
};

// A picture inside a clear border one pixel wide: `border` is the border's top-left pixel; `width` and
// `height` are the picture's own (the rows are width + 2 long at least).
struct BorderedPicture {
    const uint32_t* border;
    int width, height, stride;
};

// Target pixel (x, y) to picture pixel coordinates: u = xx x + xy y + x0, v = yx x + yy y + y0 (cairo's
// matrix fields; pixel centres at + 0.5 on both sides).
struct Affine {
    double xx, yx, xy, yy, x0, y0;
};

// Composites `stamp` (w x h, stride in pixels) times `color` (premultiplied ARGB) onto `dest` with the
// stamp's top-left pixel at (dx, dy), clipped to `dest`. With `additive` the product is added (saturating);
// else it goes over what is there. The same pixels as pixman's two passes.
void stampTinted(PixelRect dest, const uint32_t* stamp, int w, int h, int stride, int dx, int dy,
                 uint32_t color, bool additive);

// Multiplies each channel of the pixels in [x0, x1) x [y0, y1) of `dest` (clipped to it) by `color`'s
// (premultiplied ARGB, alpha included), rounded as pixman rounds.
void tintInPlace(PixelRect dest, int x0, int y0, int x1, int y1, uint32_t color);

// Draws `picture` times `color` into the box [x0, x1) x [y0, y1) of `dest` (clipped to it), each pixel
// sampled bilinearly at `toPicture` of its centre, clear outside the picture.
void drawTransformed(PixelRect dest, int x0, int y0, int x1, int y1, BorderedPicture picture,
                     Affine toPicture, uint32_t color, bool additive);

// Pictures copied into a clear border one pixel wide, for drawTransformed: made on the main thread, kept
// while drawn, read by the bands.
struct BorderedCopy {
    std::weak_ptr<Texture> owner;
    const uint32_t* data = nullptr;  // the picture's own pixels: how bands find the copy
    uint64_t version = 0, lastUsed = 0;
    int width = 0, height = 0;
    bool clearEdges = false;       // every pixel of the picture's outer rows and columns is clear
    std::vector<uint32_t> pixels;  // (width + 2) x (height + 2)
    BorderedPicture picture() const { return {pixels.data(), width, height, width + 2}; }
};

class BorderedCopies {
  public:
    // Main thread: `tex` in a clear border, up to date.
    const BorderedCopy& of(const std::shared_ptr<Texture>& tex, uint64_t frame);
    // The copy of the picture whose pixels are `data`, or nullptr.
    const BorderedCopy* find(const uint32_t* data) const;
    // Main thread, after the bands: lets go of copies not drawn for `cacheFrames` frames.
    void endFrame(uint64_t frame, int cacheFrames);

  private:
    std::vector<BorderedCopy> copies_;
};

}  // namespace qelt
