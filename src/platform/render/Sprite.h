#pragma once
// A picture made from a texture: a rectangle of it, a pivot, a scale (pixels per world unit) and a
// nine-slice border. A sprite may instead be backed by an SVG file, drawn crisp at whatever size it is shown.
#include <memory>
#include <string>

#include "platform/engine/Math.h"
#include "platform/render/Texture.h"

namespace qelt {

// Nine-slice border in sprite pixels.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    constexpr bool operator==(const SpriteBorder&) const = default;
    bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

class Sprite {
  public:
    // rect in texture pixels, origin at the texture's bottom-left; pivot 0..1 within the rect.
    static std::shared_ptr<Sprite> create(std::shared_ptr<Texture> texture, Rect rect,
                                          Vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
                                          SpriteBorder border = {});
    // The whole texture, centred pivot, 100 pixels per unit.
    static std::shared_ptr<Sprite> fromTexture(std::shared_ptr<Texture> texture);
    // SVG art; rect is the drawing's own size in CSS pixels. nullptr (logged) when the file is not usable.
    static std::shared_ptr<Sprite> fromSvg(const std::string& path, Vec2 pivot = {0.5f, 0.5f},
                                           float pixelsPerUnit = 100, SpriteBorder border = {});

    // Width and height of rect in pixels.
    Vec2 size() const { return {rect.width, rect.height}; }
    // Size in world units (pixels / pixelsPerUnit).
    Vec2 worldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
    // rect as a fraction of the texture (0..1, origin bottom-left); the unit rect for SVG sprites.
    Rect uvRect() const;
    bool isSvg() const { return !svgPath.empty(); }

    std::shared_ptr<Texture> texture;  // null for SVG sprites
    Rect rect;
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    SpriteBorder border;
    std::string svgPath;
    std::string name;
};

}  // namespace qelt
