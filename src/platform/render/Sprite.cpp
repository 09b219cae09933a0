/*
 * Builds sprites over a texture or an SVG file and maps a sprite's rectangle to texture
 * coordinates. Both other factories go through create(); fromSvg then sets the path that makes
 * isSvg() true.
 */
#include "platform/render/Sprite.h"

#include "platform/render/SvgCache.h"

namespace qelt {

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot,
                                       float pixelsPerUnit, SpriteBorder border) {
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->rect = rect;
    s->pivot = pivot;
    // worldSize() divides by this, so zero or a negative value falls back to 100.
    s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    s->border = border;
    if (s->texture) s->name = s->texture->name;
    return s;
}

std::shared_ptr<Sprite> Sprite::fromTexture(std::shared_ptr<Texture> texture) {
    // Measured before the move below empties the pointer.
    Rect r{0, 0, texture ? float(texture->width()) : 0.0f, texture ? float(texture->height()) : 0.0f};
    return create(std::move(texture), r);
}

std::shared_ptr<Sprite> Sprite::fromSvg(const std::string& path, Vec2 pivot, float pixelsPerUnit,
                                        SpriteBorder border) {
    auto svg = SvgCache::shared().image(path);
    if (!svg) return nullptr;
    auto s = create(nullptr, Rect{0, 0, svg->width(), svg->height()}, pivot, pixelsPerUnit, border);
    s->svgPath = path;
    s->name = path;
    return s;
}

Rect Sprite::uvRect() const {
    if (!texture) return {0, 0, 1, 1};
    float w = float(texture->width()), h = float(texture->height());
    // In a 256 x 128 texture, rect {64, 32, 128, 64} gives {0.25, 0.25, 0.5, 0.5}.
    return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
}

}  // namespace qelt
