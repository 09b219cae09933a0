#pragma once
// Scene-file field types of the UI: asset paths for sprites, textures and materials (relative to the
// assets folder, or absolute), and enums written by name ("Filled", "ScreenSpaceCamera").
//   { "type": "Image", "sprite": "sprites/play.svg", "type": "Filled", "fillMethod": "Radial360" }
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/FieldTraits.h"
#include "platform/render/DisplayList.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace qelt {

// Assets by path, loaded once and shared. nullptr (and one log line) when the file is not usable.
namespace UiAssets {
// "sprites/play.svg" is taken under the assets folder; an absolute path as it stands.
std::string resolve(const std::string& path);
std::shared_ptr<Sprite> sprite(const std::string& path);
std::shared_ptr<Texture> texture(const std::string& path);
std::shared_ptr<Material> material(const std::string& name);
}  // namespace UiAssets

// Names of an enum's values in scene files; specialize with `values`, an array of {name, value}.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::values;
};

template <NamedEnum E>
struct FieldTraits<E> : PlainFieldTraits<E> {
    static void read(const nlohmann::json& j, E& v, FieldContext& ctx) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            for (auto& [name, value] : EnumNames<E>::values)
                if (strcasecmp(name, s.c_str()) == 0) {
                    v = value;
                    return;
                }
        } else if (j.is_number_integer()) {
            int i = j.get<int>();
            for (auto& [name, value] : EnumNames<E>::values)
                if (int(value) == i) {
                    v = value;
                    return;
                }
        }
        std::string list;
        for (auto& [name, value] : EnumNames<E>::values) list += std::string(list.empty() ? "" : ", ") + name;
        ctx.fail("expected one of " + list);
    }
    static nlohmann::json dump(const E& v) {
        for (auto& [name, value] : EnumNames<E>::values)
            if (value == v) return name;
        return int(v);
    }
};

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

// Asset handles: a path text in the file, "" or null for none. The dump shows the path.
template <class A>
struct AssetFieldTraits {
    static void copy(const std::shared_ptr<A>& from, std::shared_ptr<A>& to, const CloneMap&) { to = from; }
    static void bindName(std::shared_ptr<A>&, const char*) {}
    static nlohmann::json dump(const std::shared_ptr<A>& v) {
        if (!v) return nullptr;
        return v->name;
    }
};

template <>
struct FieldTraits<std::shared_ptr<Sprite>> : AssetFieldTraits<Sprite> {
    static void read(const nlohmann::json& j, std::shared_ptr<Sprite>& v, FieldContext& ctx);
};
template <>
struct FieldTraits<std::shared_ptr<Texture>> : AssetFieldTraits<Texture> {
    static void read(const nlohmann::json& j, std::shared_ptr<Texture>& v, FieldContext& ctx);
};
template <>
struct FieldTraits<std::shared_ptr<Material>> : AssetFieldTraits<Material> {
    static void read(const nlohmann::json& j, std::shared_ptr<Material>& v, FieldContext& ctx);
};

}  // namespace qelt
