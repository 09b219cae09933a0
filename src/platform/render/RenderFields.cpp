/*
 * Turns the asset paths in scene files into shared sprites, textures and materials. Sprites and
 * textures go through one process-wide cache of weak pointers, which itself keeps no asset alive.
 * The preload and read functions call the same loaders, so a read finds what a preload decoded as
 * long as the handle that preload returned is still held. Material names go straight to
 * Material::shared.
 */
#include "platform/render/RenderFields.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/engine/Log.h"

#ifndef QELT_ASSETS_DIR
#define QELT_ASSETS_DIR "assets"
#endif

namespace qelt {

namespace {

// Shared by every scene that names the same file, so a template copied 64 times loads its art once.
struct AssetCache {
    std::mutex mutex;
    // Weak, so the entry of a dead asset stays in the map and is filled again by the next request.
    // The key is the path as written, not resolved: a relative and an absolute spelling of one
    // file give two assets.
    std::map<std::string, std::weak_ptr<Sprite>> sprites;
    std::map<std::string, std::weak_ptr<Texture>> textures;
};

AssetCache& cache() {
    static AssetCache c;
    return c;
}

// Ignores case, so "STAR.SVG" ends with ".svg".
bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    return strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

}  // namespace

std::string RenderAssets::resolve(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return (std::filesystem::path(QELT_ASSETS_DIR) / path).string();
}

// Decoded outside the lock, so that a scene's pictures decode on several threads at once; when two
// threads decode the same file, the first one kept is the one every user shares.
template <class A, class Decode>
std::shared_ptr<A> cached(std::map<std::string, std::weak_ptr<A>>& assets, const std::string& path,
                          Decode decode) {
    AssetCache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto a = assets[path].lock()) return a;
    }
    std::shared_ptr<A> a = decode(RenderAssets::resolve(path));
    // A failed load leaves just an empty entry behind, so the next request tries the file again.
    if (!a) return nullptr;
    // The path as written, which AssetFieldTraits::dump gives back. Set before the asset enters
    // the map, so no other thread gets it from there unnamed.
    a->name = path;
    std::lock_guard lock(c.mutex);
    if (auto first = assets[path].lock()) return first;
    assets[path] = a;
    return a;
}

std::shared_ptr<Sprite> RenderAssets::sprite(const std::string& path) {
    return cached(cache().sprites, path, [](const std::string& file) -> std::shared_ptr<Sprite> {
        if (endsWith(file, ".svg")) return Sprite::fromSvg(file);
        // Reads the file itself instead of asking the texture cache, so a picture used both as
        // sprite and as texture is decoded for each.
        if (auto t = Texture::fromFile(file)) return Sprite::fromTexture(t);
        return nullptr;
    });
}

std::shared_ptr<Texture> RenderAssets::texture(const std::string& path) {
    return cached(cache().textures, path, [](const std::string& file) { return Texture::fromFile(file); });
}

std::shared_ptr<Material> RenderAssets::material(const std::string& name) {
    return Material::shared(name);
}

namespace {
template <class A, class Load>
void readAsset(const nlohmann::json& j, std::shared_ptr<A>& v, FieldContext& ctx, const char* what,
               Load load) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail(std::string("expected the path of a ") + what);
    v = load(j.get<std::string>());
    if (!v) ctx.fail(std::string("cannot read ") + what + ": " + RenderAssets::resolve(j.get<std::string>()));
}
}  // namespace

namespace {
// Stays silent on a wrong type or an unreadable file: reporting is left to readAsset, which has
// the FieldContext.
template <class Load>
std::shared_ptr<void> preloadAsset(const nlohmann::json& j, Load load) {
    if (!j.is_string() || j.get<std::string>().empty()) return nullptr;
    return load(j.get<std::string>());
}
}  // namespace

std::shared_ptr<void> FieldTraits<std::shared_ptr<Sprite>>::preload(const nlohmann::json& j) {
    return preloadAsset(j, RenderAssets::sprite);
}

std::shared_ptr<void> FieldTraits<std::shared_ptr<Texture>>::preload(const nlohmann::json& j) {
    return preloadAsset(j, RenderAssets::texture);
}

void FieldTraits<std::shared_ptr<Sprite>>::read(const nlohmann::json& j, std::shared_ptr<Sprite>& v,
                                                FieldContext& ctx) {
    readAsset(j, v, ctx, "sprite", RenderAssets::sprite);
}

void FieldTraits<std::shared_ptr<Texture>>::read(const nlohmann::json& j, std::shared_ptr<Texture>& v,
                                                 FieldContext& ctx) {
    readAsset(j, v, ctx, "texture", RenderAssets::texture);
}

void FieldTraits<std::shared_ptr<Material>>::read(const nlohmann::json& j, std::shared_ptr<Material>& v,
                                                  FieldContext& ctx) {
    readAsset(j, v, ctx, "material", RenderAssets::material);
}

}  // namespace qelt
