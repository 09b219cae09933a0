#pragma once
// One SVG file, parsed once by librsvg, rasterized at any pixel size on request.
#include <memory>
#include <string>

#include "platform/render/Texture.h"

namespace qelt {

class SvgImage {
  public:
    // nullptr (and one log line naming the file and the reason) when the file cannot be read as SVG.
    static std::shared_ptr<SvgImage> load(const std::string& path);
    ~SvgImage();
    SvgImage(const SvgImage&) = delete;
    SvgImage& operator=(const SvgImage&) = delete;

    // The drawing's own size in CSS pixels.
    float width() const { return width_; }
    float height() const { return height_; }
    const std::string& path() const { return path_; }
    // A new width x height texture with the drawing stretched to fill it.
    std::shared_ptr<Texture> render(int width, int height) const;
    // Draw into an existing texture, replacing its size and pixels.
    void renderInto(Texture& target, int width, int height) const;

  private:
    struct Impl;
    explicit SvgImage(std::unique_ptr<Impl> impl, std::string path, float w, float h);
    std::unique_ptr<Impl> impl_;
    std::string path_;
    float width_ = 0, height_ = 0;
};

}  // namespace qelt
