#pragma once
// Inside render/ only: thick polylines with round joins and ends, a width per vertex, and a colour per
// vertex blended along each segment. The whole line is one shape filled once, so a see-through line does
// not darken where its pieces overlap. A kernel of our own draws it straight into each band from a
// capsule per segment: Cairo's fill of its outline took some 15 us a trail per band, and a firework has
// hundreds of trails. Only a line under a clip is still filled by Cairo, through its outline.
#include <vector>

#include "platform/render/raster/RasterFrame.h"

namespace qelt {

class LineDrawer : public ItemDrawer {
  public:
    void prepare(const DrawItem& item, Prepared& p, RasterFrame& frame) override;
    void draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& frame) override;
    bool drawsInDevice() const override { return true; }
    void beginFrame() override;

  private:
    // A projected vertex: device pixels, half width (< 0: not drawn), its colour, and whether it needs
    // its round join (ends, and turns that would open a gap between the segments' ends). The segment to
    // the next vertex has the unit normal (nx, ny); at a turn, `turn` is the cross product of the two
    // segments' normals (its sign tells the outer side) and `angle` the turn in radians. These are set only
    // for a line under a clip: only its outline needs them.
    struct Point {
        float x, y, r;
        Color color;
        bool join = true;
        float nx = 0, ny = 0, turn = 0, angle = 0;
    };
    // Where a colour of a line whose colour changes along it lies: a square of one vertex's colour, or a
    // segment's quad blending from vertex a to b (t = (pixel - a) . (ux, uy)). Corners in device pixels.
    struct Patch {
        float x[4], y[4];
        float minY, maxY;
        float ux = 0, uy = 0;
        uint32_t a, b;
    };
    // The piece of the line a vertex starts: its segment to the next vertex as a capsule whose radius runs
    // from ra to ra + dr (t = (pixel - a) . (dx, dy) * inv along it), a dot for a vertex drawn alone, or
    // nothing (reach < 0). Rows minY..maxY (device pixels) are the ones it can reach; invDy is 1 / dy, or 0
    // for a level segment.
    struct Capsule {
        float ax = 0, ay = 0, dx = 0, dy = 0, inv = 0, invDy = 0, ra = 0, dr = 0;
        float reach = -1, minY = 0, maxY = 0;
    };
    static void addRun(cairo_t* cr, const Point* p, uint32_t first, uint32_t last);
    // Draws the line straight into the band: its coverage from its capsules, in one colour or the
    // colours `shade` painted, composited once per pixel.
    void cover(Band& band, const Prepared& p) const;
    static void coverRow(const Capsule& c, float qx, float qy, float* cov, int n);
    static void compositeRow(const float* cov, const uint32_t* shades, uint32_t solid, bool add,
                             uint32_t* row, int from, int to);
    // Paints the colours of a line's patches into the band's scratch; false if none reach the band.
    bool shade(Band& band, const Prepared& p) const;
    std::vector<Point> points_;
    std::vector<Capsule> capsules_;  // one per point
    std::vector<Patch> patches_;
};

}  // namespace qelt
