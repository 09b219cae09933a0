#pragma once
// A picture in memory: premultiplied 32-bit ARGB (Cairo's native layout), rows stored top-down.
// The game-facing pixel calls (getPixels32/setPixels32) use straight-alpha RGBA8 with row 0 at the bottom.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qelt {

// Straight-alpha RGBA, 8 bits per channel.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
};

class Texture {
  public:
    struct Native;

    // A width x height texture of transparent black (sizes below 1 become 1).
    static std::shared_ptr<Texture> create(int width, int height);
    // A texture decoded from a PNG or JPEG file; nullptr (and one log line) when it cannot be read.
    static std::shared_ptr<Texture> fromFile(const std::string& path);

    Texture(int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Bumped on every change of size or pixels, so caches of derived images can notice.
    uint64_t version() const { return version_; }

    // Decode PNG or JPEG bytes, replacing size and pixels. On failure logs why and leaves the texture as it
    // was.
    bool loadImage(std::span<const uint8_t> bytes);
    // Read a file and loadImage it.
    bool loadFile(const std::string& path);
    // PNG bytes (straight-alpha RGBA8); empty on failure.
    std::vector<uint8_t> encodeToPng() const;

    // width * height pixels, straight alpha, row 0 at the bottom.
    std::vector<Color32> getPixels32() const;
    // Same layout as getPixels32; refused (logged) unless pixels.size() == width * height.
    bool setPixels32(std::span<const Color32> pixels);
    // One pixel, x from the left, y from the bottom.
    Color32 getPixel(int x, int y) const;
    // Resize to width x height of transparent black.
    void reinitialize(int width, int height);
    // Every pixel set to one straight-alpha colour.
    void fill(Color32 color);

    // Raw premultiplied ARGB32 rows, top-down, stride() bytes apart. Call markChanged() after writing.
    uint32_t* argb() { return pixels_.data(); }
    const uint32_t* argb() const { return pixels_.data(); }
    int stride() const { return width_ * 4; }
    void markChanged();

    // Largest picture (in pixels) loadImage accepts. Default 64 megapixels (64 x 2^20).
    static void setPixelLimit(int64_t pixels);
    static int64_t pixelLimit();

    // Renderer-side handle (a Cairo surface over the pixels), defined inside render/.
    Native& native() const;

    std::string name;

  private:
    void adopt(int width, int height, std::vector<uint32_t>&& pixels);

    int width_ = 1, height_ = 1;
    uint64_t version_ = 1;
    std::vector<uint32_t> pixels_;
    std::unique_ptr<Native> native_;
};

}  // namespace qelt
