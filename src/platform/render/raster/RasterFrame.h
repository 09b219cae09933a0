#pragma once
// Inside render/ only: what the Rasterizer and its item drawers share while drawing one frame. Each kind
// of draw item has an ItemDrawer: prepare() runs once per item on the calling thread (projection, cache
// look-ups, anything that creates shared state), draw() once per band the item touches, on that band's
// worker thread, reading only what prepare() left. Not part of the public API (Cairo and pixman types).
#include <cairo.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/CameraView.h"
#include "platform/render/DisplayList.h"
#include "platform/render/Texture.h"

namespace qelt {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct PixmanDeleter {
    void operator()(pixman_image_t* i) const { pixman_image_unref(i); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;
using PixmanPtr = std::unique_ptr<pixman_image_t, PixmanDeleter>;

// Pixels an item reads: premultiplied ARGB, top-down rows.
struct Source {
    const uint32_t* data = nullptr;
    int width = 0, height = 0, stride = 0;
    static Source of(const Texture& t) { return {t.argb(), t.width(), t.height(), t.stride()}; }
};

// Destination rect in layout units (top-down) and the source rect it shows, in source pixels (top-down).
struct Piece {
    float dx, dy, dw, dh;
    float sx, sy, sw, sh;
};

// One triangle of a slanted plane: its layout corners and the affine that maps them exactly.
struct Tri {
    cairo_matrix_t m;
    float lx[3], ly[3];
    float minY, maxY;
};

// One draw item as prepared for the bands. Which fields matter depends on the kind.
struct Prepared {
    const DrawItem* item = nullptr;
    bool visible = false;
    cairo_matrix_t affine{};                       // layout units, top-down, to device pixels
    float minX = 0, maxX = 0, minY = 0, maxY = 0;  // device pixels the item may touch
    Source source;
    uint32_t pieceFirst = 0, pieceCount = 0;
    float fx = 0, fy = 0, fw = 0, fh = 0;  // the drawn rect in layout units (after preserve aspect)
    Color color;
    // Multiplies every channel of what the item draws; set when the source has colours of its own (a plain
    // white picture is tinted exactly by using it as a mask).
    bool tintAfter = false;
    bool maskTint = false;  // draw the colour through the picture's alpha
    bool anyOrder = false;  // what the item draws looks the same drawn in any order (particles)
    bool fill = false;
    // An opaque picture over the whole target: what is under it never shows, and it is copied, not blended.
    bool coversTarget = false;
    // A plain picture laid pixel for pixel (within a 256th of a pixel, under what bilinear sampling can
    // tell) on whole device pixels [pixelX0, pixelX1) x [pixelY0, pixelY1) of the target: device pixel
    // (x, y) shows source pixel (x + copyX, y + copyY).
    bool straight = false;
    int copyX = 0, copyY = 0;
    int pixelX0 = 0, pixelY0 = 0, pixelX1 = 0, pixelY1 = 0;
    // Set for a straight picture with see-through tiles (Texture::seeThroughTiles): only the others are
    // drawn.
    const std::vector<uint8_t>* seeThroughTiles = nullptr;
    int tilesAcross = 0;
    // A turned picture, clear along its edges and otherwise plain but for a colour: drawn by our own
    // bilinear kernel (drawTransformed) from the drawer's bordered copy of `source`, through `toPicture`
    // (device pixels to picture pixels), instead of by pixman's general path.
    bool turned = false;
    double toPicture[6] = {};  // xx, yx, xy, yy, x0, y0
    bool colourText = false;   // the source is coloured glyphs (emoji), painted rather than used as a mask
    float textScale = 1, textX = 0, textY = 0;  // where the text mask sits (mask pixels per layout unit)
    // The drawer's own per-frame storage for this item (projected points, particles).
    uint32_t first = 0, count = 0;
    // A plane seen at a slant is drawn as a mesh of triangles, each mapped exactly; none for facing planes.
    uint32_t triFirst = 0, triCount = 0;
    // The item's outline in device pixels (planes), for its bounds and its mesh clip.
    float devX[4] = {}, devY[4] = {};
    // The item's clip outline in device pixels.
    bool clipped = false;
    float clipX[4] = {}, clipY[4] = {};
};

// Each band wraps the pictures it reads in surfaces of its own: Cairo shares a source surface's pixman
// image between users without atomic reference counts, so a surface is never read from two threads.
struct BandSource {
    const uint32_t* data = nullptr;  // nullptr: a free slot
    SurfacePtr surface;
    PatternPtr pattern;
    PixmanPtr image;  // the same pixels for pixman, made when first composited straight
    int width = 0, height = 0, stride = 0;
    uint64_t frame = 0;
};

struct Band {
    int y0 = 0, y1 = 0, width = 0;
    int slot = -1;  // its place among the frame's bands, top down; -1: not one of them
    SurfacePtr surface;
    ContextPtr cr;
    pixman_image_t* pixels() const { return dest.get(); }
    PixmanPtr dest;   // the same rows as `surface`, for drawing with pixman directly
    PixmanPtr solid;  // one repeating pixel, rewritten before each use: a colour source
    uint32_t solidPixel = 0;
    // Band-sized, made on first need (ensureScratch): an item drawn here is tinted, then composited; or a
    // line's colours are painted here, then filled through its outline.
    SurfacePtr scratch;
    ContextPtr scratchCr;
    PatternPtr scratchPattern;  // `scratch` as a source
    // The band at a lower resolution (1 / scale) with a margin, made on first need, for large particles.
    struct Layer {
        int scale = 0;
        SurfacePtr surface;
        ContextPtr cr;
        PixmanPtr image;  // the same pixels, scaled up to the band by its transform
    };
    Layer layers[2];
    // Slots are reused, so a picture drawn for the first time takes no memory once the band has warmed up.
    std::vector<BandSource> sources;
};

struct RasterFrame {
    const DisplayList* list = nullptr;
    CameraView camera;
    int targetWidth = 0, targetHeight = 0;
    // The target's rows in units of kUnitRows; each of the frame's bands is a run of whole units, chosen
    // after every item is prepared. A unit's band (its slot) is bandOfUnit[unit].
    static constexpr int kUnitRows = 16;
    int unitCount = 0, bandCount = 0;
    std::vector<int16_t> bandOfUnit;
    // What drawing each unit's rows is expected to cost, in pixels drawn, added up by the drawers'
    // prepare; the bands are cut from it.
    std::vector<float> unitCost;
    bool world = true;
    // The SVG raster the item being prepared is drawn from, when the frame's art was rendered ahead.
    std::shared_ptr<Texture> art;
    uint64_t frame = 0;
    std::vector<Piece> pieces;
    std::vector<Tri> tris;

    // Adds `across` pixels a row to the cost of rows [top, bottom).
    void addCost(float top, float bottom, float across);
    // Call after setting `camera`: keeps what every projection of the frame shares.
    void beginFrame();
    // Projects a point to device pixels (y down); false behind the camera or for world items on a screen
    // pass. The same arithmetic as CameraView::worldToScreen, without its per-call trigonometry.
    bool toDevice(Vec3 p, DrawSpace space, float& x, float& y, float& z) const;
    // CameraView::pixelsPerUnitAt.
    float pixelsPerUnitAt(float z) const { return z > 1e-6f ? focal_ / z : focal_ / 1e-6f; }
    // Maps the layout rect (0..w, 0..h, top-down) onto the quad into p.affine; a plane seen at a slant also
    // gets a triangle mesh so perspective is followed.
    bool quadAffine(const Quad& quad, float w, float h, Prepared& p);
    // The band's own wrapper of a picture.
    BandSource& bandSource(Band& band, const Source& s) const;

  private:
    Quat toCamera_;
    float focal_ = 1;
};

class ItemDrawer {
  public:
    virtual ~ItemDrawer() = default;
    // Main thread, once per item: fills `p` and sets p.visible when something shows.
    virtual void prepare(const DrawItem& item, Prepared& p, RasterFrame& frame) = 0;
    // A band's thread: draws the item into `cr` in layout units (the matrix, clip and operator are set).
    virtual void draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& frame) = 0;
    // Items that draw straight into the band (device pixels) say so; then draw() gets the band's context
    // with an identity matrix and does its own placing.
    virtual bool drawsInDevice() const { return false; }
    // Main thread, after the bands: drop what was not used for `cacheFrames` frames.
    virtual void endFrame(uint64_t frame, int cacheFrames) {
        (void)frame;
        (void)cacheFrames;
    }
    // Start of a frame: forget the per-frame storage.
    virtual void beginFrame() {}
    // Main thread, after every item's prepare, once the frame's bands are chosen: for a visible item whose
    // drawer sorts its work by band.
    virtual void bin(Prepared& p, const RasterFrame& frame) {
        (void)p;
        (void)frame;
    }
};

// Makes the band's scratch if it has none.
void ensureScratch(Band& band);
// Tinting what an item draws: beginTinted clears the box [x0, x1) x [y0, y1) (band pixels) of the band's
// scratch and returns its context (identity matrix, nothing clipped), or nullptr for an empty box; draw the
// item there in band pixels; endTinted multiplies the box by `tint` and composites it onto `target` with
// the target's operator and clip.
cairo_t* beginTinted(Band& band, int x0, int y0, int x1, int y1);
void endTinted(Band& band, cairo_t* target, int x0, int y0, int x1, int y1, Color tint);

// Colour helpers shared by the drawers.
uint8_t to8(float v);
uint32_t premultipliedArgb(Color c);
bool isWhite(Color c);
// Multiplies each channel of the premultiplied pixels in [x0, x1) x [y0, y1) of `surface` by `c`
// (alpha included), after Cairo has drawn them.
void tintPixels(cairo_surface_t* surface, int x0, int y0, int x1, int y1, Color c);

}  // namespace qelt
