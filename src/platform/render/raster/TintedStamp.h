#pragma once
// Inside render/ only: a coloured stamp in a colour, composited in one pass. No single pixman operator
// multiplies a picture by a colour channel by channel and then composites it over what is behind; done
// with two (room made through the alpha, then the colour added through the channels) every pixel is read
// and written twice. This does both at once, with pixman's rounding, so the pixels are the same.
#include <cstdint>

namespace qelt {

// Premultiplied ARGB pixels with a stride in pixels.
struct PixelRect {
    uint32_t* data;
    int width, height, stride;
};

// Composites `stamp` (w x h, stride in pixels) times `color` (premultiplied ARGB), channel by channel, onto
// `dest` with the stamp's top-left pixel at (dx, dy), clipped to `dest`. With `additive` the product is
// added (saturating); else it goes over what is there.
void stampTinted(PixelRect dest, const uint32_t* stamp, int w, int h, int stride, int dx, int dy,
                 uint32_t color, bool additive);

}  // namespace qelt
