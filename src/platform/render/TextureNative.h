#pragma once
// Inside render/ only: the Cairo surface that wraps a texture's pixels. Not part of the public API.
#include <cairo.h>

#include "platform/render/Texture.h"

namespace qelt {

struct Texture::Native {
    cairo_surface_t* surface = nullptr;
    const void* data = nullptr;
    int width = 0, height = 0;
    uint64_t version = 0;

    ~Native() { release(); }
    void release() {
        if (surface) cairo_surface_destroy(surface);
        surface = nullptr;
    }
};

// The texture's pixels as a Cairo image surface, made on first use and refreshed after changes.
// Call from one thread (the rasterizer's prepare step); the surface may then be read from many.
cairo_surface_t* textureSurface(const Texture& texture);

}  // namespace qelt
