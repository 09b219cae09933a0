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
    std::map<std::string, std::weak_ptr<Sprite>> sprites;
    std::map<std::string, std::weak_ptr<Texture>> textures;
};

AssetCache& cache() {
    static AssetCache c;
    return c;
}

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

std::shared_ptr<Sprite> RenderAssets::sprite(const std::string& path) {
    AssetCache& c = cache();
    std::lock_guard lock(c.mutex);
    if (auto s = c.sprites[path].lock()) return s;
    std::string file = resolve(path);
    std::shared_ptr<Sprite> s;
    if (endsWith(file, ".svg")) {
        s = Sprite::fromSvg(file);
    } else if (auto t = Texture::fromFile(file)) {
        s = Sprite::fromTexture(t);
    }
    if (!s) return nullptr;
    s->name = path;
    c.sprites[path] = s;
    return s;
}

std::shared_ptr<Texture> RenderAssets::texture(const std::string& path) {
    AssetCache& c = cache();
    std::lock_guard lock(c.mutex);
    if (auto t = c.textures[path].lock()) return t;
    auto t = Texture::fromFile(resolve(path));
    if (!t) return nullptr;
    t->name = path;
    c.textures[path] = t;
    return t;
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
