/*
 * Loads an SVG file through librsvg and draws it with cairo into textures of a requested size.
 * load() settles the drawing's own size once, and renderInto() scales from that size to the
 * target's. The parsed handle is shared by all renders of an image, which therefore take turns on
 * its mutex.
 */
#include "platform/render/SvgImage.h"

#include <librsvg/rsvg.h>

#include <mutex>

#include "platform/engine/FileKind.h"
#include "platform/engine/Log.h"
#include "platform/render/TextureNative.h"

namespace qelt {

struct SvgImage::Impl {
    RsvgHandle* handle = nullptr;
    // librsvg handles are not safe to render from two threads at once.
    mutable std::mutex mutex;
    ~Impl() {
        // Releases the reference that load() got from librsvg.
        if (handle) g_object_unref(handle);
    }
};

SvgImage::SvgImage(std::unique_ptr<Impl> impl, std::string path, float w, float h)
    : impl_(std::move(impl)), path_(std::move(path)), width_(w), height_(h) {}

SvgImage::~SvgImage() = default;

std::shared_ptr<SvgImage> SvgImage::load(const std::string& path) {
    // librsvg would wait on a fifo for a writer.
    if (std::string kind = notARegularFile(path); !kind.empty()) {
        Log::error("cannot load SVG: " + kind + ": " + path);
        return nullptr;
    }
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (!handle) {
        Log::error("cannot load SVG: " + std::string(error ? error->message : "unreadable file") + ": " +
                   path);
        if (error) g_error_free(error);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->handle = handle;
    double w = 0, h = 0;
    // A file without a usable width and height takes its size from the viewBox, or failing that
    // 100 x 100, so width_ and height_ are above zero when renderInto divides by them.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
        gboolean hasW, hasH, hasViewBox;
        RsvgLength lw, lh;
        RsvgRectangle viewBox;
        rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
        if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
            w = viewBox.width;
            h = viewBox.height;
        } else {
            w = h = 100;
        }
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<SvgImage>(new SvgImage(std::move(impl), path, float(w), float(h)));
}

std::shared_ptr<Texture> SvgImage::render(int width, int height) const {
    auto t = Texture::create(width, height);
    renderInto(*t, width, height);
    return t;
}

void SvgImage::renderInto(Texture& target, int width, int height) const {
    target.reinitialize(width, height);
    cairo_surface_t* surface = textureSurface(target);
    cairo_t* cr = cairo_create(surface);
    // Each axis scales on its own: a 200 x 100 drawing in a 400 x 400 target is stretched by 2 and
    // by 4.
    cairo_scale(cr, target.width() / double(width_), target.height() / double(height_));
    RsvgRectangle viewport{0, 0, width_, height_};
    GError* error = nullptr;
    {
        std::lock_guard lock(impl_->mutex);
        // A failed draw is only logged; the steps below still run, as the target has already been
        // reinitialized.
        if (!rsvg_handle_render_document(impl_->handle, cr, &viewport, &error)) {
            Log::error("cannot draw SVG: " + std::string(error ? error->message : "render failed") + ": " +
                       path_);
            if (error) g_error_free(error);
        }
    }
    cairo_destroy(cr);
    // Cairo may hold back drawing; the flush completes it before the pixels are read.
    cairo_surface_flush(surface);
    target.markChanged();
}

}  // namespace qelt
