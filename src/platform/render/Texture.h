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

class Texture;

// dst becomes src at half size (each side halved, at least 1), every pixel the mean of a 2 x 2 block.
void downsampleHalf(const Texture& src, Texture& dst);
// `t` halved (downsampleHalf) until its longest side is at most `longest` pixels; `t` itself when it
// already fits. The halves keep its name.
std::shared_ptr<Texture> halvedToFit(std::shared_ptr<Texture> t, int longest);

class Texture {
  public:
    struct Native;

    // A width x height texture of transparent black (sizes below 1 become 1).
    static std::shared_ptr<Texture> create(int width, int height);
    // A texture decoded from a PNG or JPEG file; nullptr (and one log line) when it cannot be read.
    static std::shared_ptr<Texture> fromFile(const std::string& path);
    // A small copy of a PNG or JPEG file's picture, upright, its longest side at most `longest` and
    // above half that (or the picture's own size). A JPEG is decoded straight at 1/2, 1/4 or 1/8 size
    // (a fraction of a camera photo's full decode), a PNG box-averaged row by row as it is decoded
    // (never held whole), then box-filtered halving. nullptr (and one log line) when the file cannot
    // be read.
    static std::shared_ptr<Texture> previewFromFile(const std::string& path, int longest);

    Texture(int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Bumped on every change of size or pixels, so caches of derived images can notice.
    uint64_t version() const { return version_; }

    // Decode PNG or JPEG bytes, replacing size and pixels; a JPEG's EXIF orientation is applied, so a
    // camera's portrait photo stands upright. Makes the texture readable. On failure logs why and
    // leaves the texture as it was. The very bytes of the last decode, with the pixels untouched since,
    // are not decoded again: the result would be the same (a gallery pick loads its file twice).
    bool loadImage(std::span<const uint8_t> bytes);
    // Read a file and loadImage it; `longest` > 0 as previewFromFile's first step (a reduced decode).
    bool loadFile(const std::string& path, int longest = 0);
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

    // Whether every pixel is white at some alpha (plain art that a colour tints exactly through its
    // alpha). Worked out on first call and remembered until the pixels change.
    bool whiteOnly() const;
    // Whether every pixel is fully opaque: drawn over anything, it hides it. Remembered until the pixels
    // change.
    bool opaque() const;
    // One byte per kTile x kTile tile, rows top-down, tilesAcross() to a row: 1 where every pixel of
    // the tile is fully transparent. Worked out on first call and remembered until the pixels change.
    static constexpr int kTile = 32;
    const std::vector<uint8_t>& seeThroughTiles() const;
    // The same, but null until these pixels have been asked about kSettledAsks times: a picture
    // rewritten every frame (a filtered photo, drawn by a camera or two) would be scanned whole each
    // frame to skip tiles it is only drawn in once or twice.
    static constexpr int kSettledAsks = 3;
    const std::vector<uint8_t>* settledSeeThroughTiles() const;
    int tilesAcross() const { return (width_ + kTile - 1) / kTile; }
    // The largest change of any channel between two neighbouring pixels (0..255): small for soft art
    // (glows, puffs) that loses nothing drawn at a lower resolution. Remembered until the pixels change.
    int steepestStep() const;

    // Half-size copies down to 1 x 1, box-filtered, that drawing at small scales reads instead of the
    // full picture. Once generated, every loadImage and markMipmapsChanged builds them again.
    void generateMipmaps();
    // True while the chain matches the current pixels (a pixel write without markMipmapsChanged
    // leaves it stale, and the renderer then makes its own).
    bool mipmapsCurrent() const { return !mips_.empty() && mipsVersion_ == version_; }
    bool hasMipmaps() const { return mipmapped_; }
    // Levels below the full picture; level 1 is half size.
    int mipmapCount() const { return int(mips_.size()); }
    const std::shared_ptr<Texture>& mipmap(int level) const { return mips_[size_t(level - 1)]; }
    // Rebuild the chain from the current pixels.
    void markMipmapsChanged();

    // Whether the app may read and write the pixels (getPixels32, setPixels32); drawing always can.
    bool readable = true;
    // The pixels hold linear values rather than sRGB ones. Compositing is in sRGB either way; the tag
    // travels with the texture for whoever reads its pixels.
    bool linear = false;

    // Largest picture (in pixels) loadImage accepts. Default 64 megapixels (64 x 2^20).
    static void setPixelLimit(int64_t pixels);
    static int64_t pixelLimit();
    // PNG and JPEG decodes run so far, by every texture (a big photo's decode takes seconds).
    static uint64_t decodeCount();

    // Renderer-side handle (a Cairo surface over the pixels), defined inside render/.
    Native& native() const;

    std::string name;

  private:
    void adopt(int width, int height, std::vector<uint32_t>&& pixels);

    int width_ = 1, height_ = 1;
    uint64_t version_ = 1;
    std::vector<uint32_t> pixels_;
    std::vector<std::shared_ptr<Texture>> mips_;
    bool mipmapped_ = false;
    uint64_t mipsVersion_ = 0;
    mutable uint64_t whiteVersion_ = 0;
    mutable bool white_ = false;
    mutable uint64_t opaqueVersion_ = 0;
    mutable bool opaque_ = false;
    mutable uint64_t tilesVersion_ = 0;
    mutable std::vector<uint8_t> seeThrough_;
    mutable uint64_t askedVersion_ = 0;
    mutable int asks_ = 0;
    mutable uint64_t stepVersion_ = 0;
    mutable int step_ = 0;
    // What the pixels were last decoded from (byte count and hash) and the version that decode made.
    size_t decodedSize_ = 0;
    size_t decodedHash_ = 0;
    uint64_t decodedVersion_ = 0;
    std::unique_ptr<Native> native_;
};

}  // namespace qelt
