#include "platform/render/raster/SphereDrawer.h"

namespace qelt {

void SphereDrawer::prepare(const DrawItem& item, Prepared& p, RasterFrame& f) {
    float x, y, z;
    if (item.radius <= 0 || !f.toDevice(item.center, DrawSpace::World, x, y, z)) return;
    float r = item.radius * f.pixelsPerUnitAt(z);
    if (r < 0.05f) return;
    p.minX = x - r, p.maxX = x + r, p.minY = y - r, p.maxY = y + r;
    p.fx = x, p.fy = y, p.fw = r;
    p.color = item.color;
    // The light's highlight sits up and to the left of the centre, a glint of white in it; the body is the
    // colour itself, falling to 30 % at the rim.
    double k = r / 128.0;
    cairo_pattern_t* g = cairo_pattern_create_radial(x - 36 * k, y - 40 * k, 8 * k, x, y, r);
    const Color c = item.color;
    cairo_pattern_add_color_stop_rgba(g, 0, lerp(c.r, 1, 0.55f), lerp(c.g, 1, 0.55f), lerp(c.b, 1, 0.55f),
                                      c.a);
    for (auto [at, light] : {std::pair{0.22, 1.0}, {0.7, 0.68}, {1.0, 0.3}})
        cairo_pattern_add_color_stop_rgba(g, at, c.r * light, c.g * light, c.b * light, c.a);
    p.first = uint32_t(shading_.size());
    shading_.emplace_back(g);
    p.visible = true;
}

void SphereDrawer::draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& f) {
    (void)band;
    (void)f;
    cairo_set_source(cr, shading_[p.first].get());
    cairo_arc(cr, p.fx, p.fy, p.fw * (127.5 / 128.0), 0, 2 * kPi);
    cairo_fill(cr);
}

}  // namespace qelt
