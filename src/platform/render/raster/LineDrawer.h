#pragma once
// Inside render/ only: thick polylines with round joins and ends, a width per vertex, and a colour per
// vertex blended along each segment. The whole line is one shape filled once, so a see-through line does
// not darken where its pieces overlap.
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
    // segments' normals (its sign tells the outer side) and `angle` the turn in radians.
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
    static void addRun(cairo_t* cr, const Point* p, uint32_t first, uint32_t last);
    // Paints the colours of a line's patches into the band's scratch; false if none reach the band.
    bool shade(Band& band, const Prepared& p) const;
    std::vector<Point> points_;
    std::vector<Patch> patches_;
};

}  // namespace qelt
