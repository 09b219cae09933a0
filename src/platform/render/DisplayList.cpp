/*
 * Collects one frame's draw items so they can be read back afterwards. The add functions take a
 * slot from push, which stamps kind, key, sequence and clip, then fill in what their kind needs.
 * Text, line vertices and particles go into shared arrays, and an item holds only an offset and a
 * length into them, so it stays valid when those arrays grow. Call clear first, then set clips and
 * add items, then read.
 */
#include "platform/render/DisplayList.h"

namespace qelt {

Quad Quad::screen(Rect r) {
    Quad q;
    q.space = DrawSpace::Screen;
    q.corners[0] = {r.x, r.y, 0};
    q.corners[1] = {r.x, r.yMax(), 0};
    q.corners[2] = {r.xMax(), r.yMax(), 0};
    q.corners[3] = {r.xMax(), r.y, 0};
    return q;
}

Quad Quad::world(Vec3 bottomLeft, Vec3 topLeft, Vec3 topRight, Vec3 bottomRight) {
    Quad q;
    q.space = DrawSpace::World;
    q.corners[0] = bottomLeft;
    q.corners[1] = topLeft;
    q.corners[2] = topRight;
    q.corners[3] = bottomRight;
    return q;
}

Quad Quad::worldRect(Vec3 center, Vec2 size, Quat rotation) {
    float hx = size.x * 0.5f, hy = size.y * 0.5f;
    // Offsets are rotated about the rectangle's own centre before that centre is added, so
    // rotation does not move it.
    auto at = [&](float x, float y) { return center + rotation.rotate({x, y, 0}); };
    return world(at(-hx, -hy), at(-hx, hy), at(hx, hy), at(hx, -hy));
}

Vec3 Quad::corner(int i) const {
    // With bottom-left (0,0), top-left (0,2) and top-right (4,2) this gives (4,0). corners[3] is
    // not filled in, so read corners through this method.
    if (i == 3 && cornerCount == 3) return corners[0] + (corners[2] - corners[1]);
    return corners[i];
}

Vec3 Quad::center() const {
    // The midpoint of one diagonal, which needs no fourth corner. It is the exact centre of a
    // parallelogram.
    return (corner(0) + corner(2)) * 0.5f;
}

void DisplayList::clear() {
    // Slots past count_ were released by an earlier clear, so this loop lets go of the remaining
    // pictures. fonts_ is left alone, so a family keeps its index across frames.
    for (size_t i = 0; i < count_; ++i) {
        items_[i].image.sprite.reset();
        items_[i].image.texture.reset();
        items_[i].texture.reset();
    }
    count_ = 0;
    clipped_ = false;
    text_.clear();
    points_.clear();
    particles_.clear();
}

// A slot may be reused from an earlier frame and only the fields set here are fresh, so the caller
// must overwrite the others its kind uses. The returned reference lasts only until the next push,
// since growing items_ can move it.
DrawItem& DisplayList::push(DrawKind kind, SortKey key) {
    if (count_ == items_.size()) items_.emplace_back();
    DrawItem& item = items_[count_];
    item.kind = kind;
    item.key = key;
    item.sequence = static_cast<uint32_t>(count_);
    item.blend = BlendMode::Alpha;
    item.clipped = clipped_;
    // An old clip may remain in a reused slot, so it means something only when clipped is set.
    if (clipped_) item.clip = clip_;
    ++count_;
    return item;
}

void DisplayList::setClip(const Quad& clip) {
    clipped_ = true;
    clip_ = clip;
}

void DisplayList::addImage(const ImageDraw& image, SortKey key) {
    DrawItem& item = push(DrawKind::Image, key);
    item.image = image;
    item.space = image.quad.space;
}

void DisplayList::addSolid(const Quad& quad, Color color, SortKey key) {
    DrawItem& item = push(DrawKind::Image, key);
    // The reset keeps a reused slot's old type, fill or layoutSize from leaking into this item.
    item.image = ImageDraw{};
    item.image.quad = quad;
    item.image.color = color;
    item.space = quad.space;
}

void DisplayList::addVideoFrame(const Quad& quad, std::shared_ptr<Texture> frame, SortKey key,
                                bool preserveAspect) {
    DrawItem& item = push(DrawKind::Image, key);
    item.image = ImageDraw{};
    item.image.quad = quad;
    item.image.texture = std::move(frame);
    item.image.preserveAspect = preserveAspect;
    item.space = quad.space;
}

void DisplayList::addText(const Quad& quad, Vec2 layoutSize, std::string_view text, const TextStyle& style,
                          SortKey key) {
    DrawItem& item = push(DrawKind::Text, key);
    item.image = ImageDraw{};
    item.image.quad = quad;
    item.image.layoutSize = layoutSize;
    item.space = quad.space;
    // Taken before the append: after 5 bytes of earlier text, a 3-byte string gets offset 5 and
    // length 3.
    item.textOffset = static_cast<uint32_t>(text_.size());
    item.textLength = static_cast<uint32_t>(text.size());
    text_.append(text);
    // Linear search through the known families: starting from an empty table, texts in families A,
    // B, A get indices 0, 1, 0.
    uint32_t font = 0;
    while (font < fonts_.size() && fonts_[font] != style.fontFamily) ++font;
    if (font == fonts_.size()) fonts_.push_back(style.fontFamily);
    item.fontIndex = font;
    item.pixelSize = style.pixelSize;
    item.lineSpacing = style.lineSpacing;
    item.bold = style.bold;
    item.italic = style.italic;
    item.wrap = style.wrap;
    item.clipOverflow = style.clipOverflow;
    item.overflowSideways = style.overflowSideways;
    item.align = style.align;
    item.vAlign = style.vAlign;
    item.ellipsize = style.ellipsize;
    item.color = style.color;
}

void DisplayList::addText(Rect screenRect, std::string_view text, const TextStyle& style, SortKey key) {
    addText(Quad::screen(screenRect), {screenRect.width, screenRect.height}, text, style, key);
}

void DisplayList::addLine(DrawSpace space, std::span<const Vec3> points, float width, Color color,
                          SortKey key, BlendMode blend) {
    DrawItem& item = push(DrawKind::Line, key);
    item.blend = blend;
    item.space = space;
    item.first = static_cast<uint32_t>(points_.size());
    item.count = static_cast<uint32_t>(points.size());
    for (const Vec3& p : points) points_.push_back({p, width, color});
    item.color = color;
}

void DisplayList::addLine(DrawSpace space, std::span<const LinePoint> points, SortKey key, BlendMode blend) {
    DrawItem& item = push(DrawKind::Line, key);
    item.blend = blend;
    item.space = space;
    item.first = static_cast<uint32_t>(points_.size());
    item.count = static_cast<uint32_t>(points.size());
    // The span must not point into points_ itself, since a vector cannot insert a range of its own
    // elements.
    points_.insert(points_.end(), points.begin(), points.end());
    // An empty span still adds an item, with count 0, so points[0] may be read only after this
    // check.
    item.color = points.empty() ? Color::white() : points[0].color;
}

void DisplayList::addParticles(DrawSpace space, std::span<const Particle> particles,
                               std::shared_ptr<Texture> texture, SortKey key, BlendMode blend) {
    DrawItem& item = push(DrawKind::Particles, key);
    item.blend = blend;
    item.space = space;
    item.first = static_cast<uint32_t>(particles_.size());
    item.count = static_cast<uint32_t>(particles.size());
    particles_.insert(particles_.end(), particles.begin(), particles.end());
    item.texture = std::move(texture);
}

void DisplayList::addSphere(Vec3 center, float radius, Color color, SortKey key, BlendMode blend) {
    DrawItem& item = push(DrawKind::Sphere, key);
    item.blend = blend;
    item.space = DrawSpace::World;
    item.center = center;
    item.radius = radius;
    item.color = color;
}

}  // namespace qelt
