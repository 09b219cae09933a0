#pragma once
// Scene-file field types of the UI: enums written by name ("Filled", "ScreenSpaceCamera"), rects and
// nine-slice borders. Asset paths (sprites, textures, materials) are read as RenderFields.h says.
//   { "type": "Image", "sprite": "sprites/play.svg", "type": "Filled", "fillMethod": "Radial360" }
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/FieldTraits.h"
#include "platform/render/DisplayList.h"
#include "platform/render/RenderFields.h"

namespace qelt {

template <>
struct EnumNames<ImageType> {
    static constexpr std::array<std::pair<const char*, ImageType>, 3> values{
        {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}}};
};
template <>
struct EnumNames<FillMethod> {
    static constexpr std::array<std::pair<const char*, FillMethod>, 3> values{
        {{"Horizontal", FillMethod::Horizontal},
         {"Vertical", FillMethod::Vertical},
         {"Radial360", FillMethod::Radial360}}};
};

// [x, y, width, height].
template <>
struct FieldTraits<Rect> : PlainFieldTraits<Rect> {
    static void read(const nlohmann::json& j, Rect& v, FieldContext& ctx) {
        if (!j.is_array() || j.size() != 4) ctx.fail("expected [x, y, width, height]");
        for (auto& e : j)
            if (!e.is_number()) ctx.fail("expected [x, y, width, height]");
        v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
    }
    static nlohmann::json dump(const Rect& v) { return {v.x, v.y, v.width, v.height}; }
};

// [left, bottom, right, top], none negative.
template <>
struct FieldTraits<SpriteBorder> : PlainFieldTraits<SpriteBorder> {
    static void read(const nlohmann::json& j, SpriteBorder& v, FieldContext& ctx) {
        if (!j.is_array() || j.size() != 4) ctx.fail("expected [left, bottom, right, top]");
        for (auto& e : j)
            if (!e.is_number() || e.get<float>() < 0)
                ctx.fail("expected [left, bottom, right, top], none negative");
        v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
    }
    static nlohmann::json dump(const SpriteBorder& v) { return {v.left, v.bottom, v.right, v.top}; }
};

}  // namespace qelt
