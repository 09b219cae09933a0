#pragma once
// What one camera (or the screen) draws in one frame: a list of draw items with sort keys.
// Built each frame by the scene and the UI, read by the Rasterizer. Reuse one list across frames:
// clear() keeps its storage, so steady-state frames allocate nothing.
//
// Coordinates: screen items are in pixels of the target, origin bottom-left, y up (z ignored);
// world items are in world units and go through the camera's projection.
//
// Clipping: while a clip is set (setClip), every item added carries it and the Rasterizer cuts the item
// to it. The clip is a quad in the item's own space: a pixel rect for screen items, a rect in the
// canvas plane for world items (cut along its projected outline, so it follows perspective).
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/PixelFilter.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace qelt {

enum class DrawSpace : uint8_t { Screen, World };
enum class ImageType : uint8_t { Simple, Sliced, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };
// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
using FillOrigin = int;
enum class TextAlign : uint8_t { Left, Center, Right };
enum class TextVAlign : uint8_t { Top, Middle, Bottom };
// Where a text too wide for its rect is cut to one line with "…" (None: it wraps or overflows).
enum class TextEllipsize : uint8_t { None, Start, Middle, End };
// How an item meets what is under it: Alpha covers it, Additive adds light to it (glows, sparks).
enum class BlendMode : uint8_t { Alpha, Additive };

// A rectangle on screen or a plane in the world. Corners: bottom-left, top-left, top-right, bottom-right.
// With three corners the fourth completes the parallelogram.
struct Quad {
    DrawSpace space = DrawSpace::Screen;
    Vec3 corners[4];
    int cornerCount = 4;

    static Quad screen(Rect r);
    static Quad world(Vec3 bottomLeft, Vec3 topLeft, Vec3 topRight, Vec3 bottomRight);
    // A world rectangle of size (w, h) centred at `center`, facing along -z (towards a camera on -z).
    static Quad worldRect(Vec3 center, Vec2 size, Quat rotation = {});
    Vec3 center() const;
    Vec3 corner(int i) const;  // 0..3, the fourth made up when cornerCount is 3
};

// Order: cameraDepth, then sortingOrder (lower first), then distance (farther first), then submission.
// A NaN distance is filled from the camera for world items (their centre's depth) and 0 for screen items.
struct SortKey {
    float cameraDepth = 0;
    int sortingOrder = 0;
    float distance = std::numeric_limits<float>::quiet_NaN();
};

struct ImageDraw {
    Quad quad;
    // Size of the rectangle in layout units (canvas pixels); nine-slice borders and preserve-aspect work in
    // these. Zero: the quad's own edge lengths (screen: pixels; world: world units x the sprite's pixels per
    // unit).
    Vec2 layoutSize{0, 0};
    std::shared_ptr<Sprite> sprite;    // picture to draw, or
    std::shared_ptr<Texture> texture;  // a bare texture with uvRect (0..1, origin bottom-left)
    Rect uvRect{0, 0, 1, 1};
    Color color = Color::white();  // multiplied with the picture; the colour itself when there is none
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;  // clamped to 0..1
    FillOrigin fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool fillCenter = true;  // sliced: draw the middle cell
    float borderScale = 1;   // layout units per sprite border pixel
    // Sliced: this border (sprite pixels; an SVG's own units) instead of the sprite's, when any side is set.
    SpriteBorder border;
    // Applied to the picture at its drawn size before it is drawn (not to sliced images). The filters
    // belong to the graphic that added the item and must outlive the frame's drawing.
    FilterChain filters;
};

struct TextStyle {
    std::string fontFamily = "DejaVu Sans";
    float pixelSize = 32;
    bool bold = false, italic = false;
    Color color = Color::white();
    TextAlign align = TextAlign::Left;
    TextVAlign vAlign = TextVAlign::Top;
    bool wrap = true;               // wrap at the rect's width
    bool clipOverflow = false;      // cut what leaves the rect
    bool overflowSideways = false;  // with clipOverflow, cut only what leaves the rect's height
    float lineSpacing = 1;
    TextEllipsize ellipsize = TextEllipsize::None;
};

struct Particle {
    Vec3 position;
    float size = 1;  // world units (screen: pixels)
    Color color = Color::white();
    float rotation = 0;   // degrees, counter-clockwise on screen
    Rect uv{0, 0, 1, 1};  // the part of the texture shown (0..1, origin bottom-left): sprite-sheet frames
};

// One vertex of a line: where it is, how wide the line is there and its colour there.
struct LinePoint {
    Vec3 position;
    float width = 1;  // world units (screen: pixels)
    Color color = Color::white();
};

enum class DrawKind : uint8_t { Image, Text, Line, Particles, Sphere };

// One entry of the list. Which fields matter depends on kind.
struct DrawItem {
    DrawKind kind = DrawKind::Image;
    SortKey key;
    uint32_t sequence = 0;
    BlendMode blend = BlendMode::Alpha;
    ImageDraw image;  // Image (also solid fills and video frames); Text uses image.quad and image.layoutSize
    // Text: bytes in the list's text storage, style with the family interned.
    uint32_t textOffset = 0, textLength = 0, fontIndex = 0;
    float pixelSize = 0, lineSpacing = 1;
    bool bold = false, italic = false, wrap = true, clipOverflow = false, overflowSideways = false;
    TextAlign align = TextAlign::Left;
    TextVAlign vAlign = TextVAlign::Top;
    TextEllipsize ellipsize = TextEllipsize::None;
    // Line (points) and Particles (particles): a range of the list's storage.
    DrawSpace space = DrawSpace::World;
    uint32_t first = 0, count = 0;
    Color color = Color::white();
    std::shared_ptr<Texture> texture;  // particles
    // Sphere.
    Vec3 center;
    float radius = 0;
    // Cut to this quad (in the item's space) when clipped.
    bool clipped = false;
    Quad clip;
};

class DisplayList {
  public:
    // Forget every item and the clip; storage is kept.
    void clear();

    // Items added from now on are cut to `clip` (screen pixels, or a world plane quad) until clearClip().
    void setClip(const Quad& clip);
    void setClip(Rect screenRect) { setClip(Quad::screen(screenRect)); }
    void clearClip() { clipped_ = false; }

    void addImage(const ImageDraw& image, SortKey key = {});
    // A plain colour over a quad.
    void addSolid(const Quad& quad, Color color, SortKey key = {});
    // A frame of video: the texture fitted into the quad keeping its aspect, black bars left clear.
    void addVideoFrame(const Quad& quad, std::shared_ptr<Texture> frame, SortKey key = {},
                       bool preserveAspect = true);
    // UTF-8 text laid out in a rectangle of layoutSize layout units placed at quad.
    void addText(const Quad& quad, Vec2 layoutSize, std::string_view text, const TextStyle& style,
                 SortKey key = {});
    // Text in a screen rectangle (pixels).
    void addText(Rect screenRect, std::string_view text, const TextStyle& style, SortKey key = {});
    // A thick polyline with round joins and ends; width in the space's units (world units or pixels).
    void addLine(DrawSpace space, std::span<const Vec3> points, float width, Color color, SortKey key = {},
                 BlendMode blend = BlendMode::Alpha);
    // The same with a width and a colour per vertex, blended along each segment.
    void addLine(DrawSpace space, std::span<const LinePoint> points, SortKey key = {},
                 BlendMode blend = BlendMode::Alpha);
    // Camera-facing billboards; without a texture each is a soft round spot. The particle colour
    // multiplies the texture.
    void addParticles(DrawSpace space, std::span<const Particle> particles, std::shared_ptr<Texture> texture,
                      SortKey key = {}, BlendMode blend = BlendMode::Alpha);
    // A shaded ball (drawn as a lit disk) of a world radius.
    void addSphere(Vec3 center, float radius, Color color, SortKey key = {},
                   BlendMode blend = BlendMode::Alpha);

    std::span<const DrawItem> items() const { return {items_.data(), count_}; }
    size_t size() const { return count_; }
    std::string_view text(const DrawItem& item) const {
        return {text_.data() + item.textOffset, item.textLength};
    }
    const std::string& fontFamily(const DrawItem& item) const { return fonts_[item.fontIndex]; }
    std::span<const LinePoint> points(const DrawItem& item) const {
        return {points_.data() + item.first, item.count};
    }
    std::span<const Particle> particles(const DrawItem& item) const {
        return {particles_.data() + item.first, item.count};
    }

  private:
    DrawItem& push(DrawKind kind, SortKey key);

    // Items are reused in place so their shared_ptrs and sizes do not churn the heap every frame.
    std::vector<DrawItem> items_;
    size_t count_ = 0;
    std::string text_;
    std::vector<std::string> fonts_;
    std::vector<LinePoint> points_;
    std::vector<Particle> particles_;
    bool clipped_ = false;
    Quad clip_;
};

}  // namespace qelt
