#pragma once
// Scene-file field types of the renderer: asset paths for sprites, textures and materials (relative
// to the assets folder, or absolute), and blend modes by name.
//   "sprite": "sprites/star.svg", "texture": "pictures/smoke.png", "material": "glow"
#include <array>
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
namespace RenderAssets {
// "sprites/play.svg" is taken under the assets folder; an absolute path as it stands.
std::string resolve(const std::string& path);
std::shared_ptr<Sprite> sprite(const std::string& path);
std::shared_ptr<Texture> texture(const std::string& path);
std::shared_ptr<Material> material(const std::string& name);
}  // namespace RenderAssets

template <>
struct EnumNames<BlendMode> {
    static constexpr std::array<std::pair<const char*, BlendMode>, 2> values{
        {{"Alpha", BlendMode::Alpha}, {"Additive", BlendMode::Additive}}};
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
    static std::shared_ptr<void> preload(const nlohmann::json& j);
};
template <>
struct FieldTraits<std::shared_ptr<Texture>> : AssetFieldTraits<Texture> {
    static void read(const nlohmann::json& j, std::shared_ptr<Texture>& v, FieldContext& ctx);
    static std::shared_ptr<void> preload(const nlohmann::json& j);
};
template <>
struct FieldTraits<std::shared_ptr<Material>> : AssetFieldTraits<Material> {
    static void read(const nlohmann::json& j, std::shared_ptr<Material>& v, FieldContext& ctx);
};

}  // namespace qelt
