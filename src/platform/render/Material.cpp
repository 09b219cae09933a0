/*
 * Stores named colours and hands out one shared material per asset name. The first request for a
 * name creates the material, loads its JSON file if there is one and registers it; later requests
 * get the same object, so a change through one holder is seen by all of them. Callers wanting
 * their own colours use copy.
 */
#include "platform/render/Material.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/engine/FileKind.h"
#include "platform/engine/Log.h"

namespace qelt {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<Material>> byName;
};

Registry& registry() {
    // Built on first use, so it is ready even for calls made during static initialisation.
    static Registry r;
    return r;
}

#ifndef QELT_ASSETS_DIR
#define QELT_ASSETS_DIR "assets"
#endif

}  // namespace

std::shared_ptr<Material> Material::create(std::string name) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->setColor("_Color", Color::white());
    return m;
}

std::shared_ptr<Material> Material::shared(const std::string& name) {
    auto& r = registry();
    // Held through the file load, so two threads asking for a new name cannot create two
    // instances. It guards the map, not the colours of the materials handed out.
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    if (it != r.byName.end()) return it->second;
    auto m = create(name);
    std::filesystem::path file = std::filesystem::path(QELT_ASSETS_DIR) / "materials" / (name + ".json");
    // The result is not checked: after a failed load the material is still registered, and the
    // file is not tried again.
    if (std::filesystem::exists(file)) m->loadFile(file.string());
    r.byName.emplace(name, m);
    return m;
}

std::shared_ptr<Material> Material::copy() const {
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (Instance)";
    m->version_ = 1;
    return m;
}

Color Material::getColor(std::string_view property) const {
    for (auto& [key, value] : colors_)
        if (key == property) return value;
    return Color::white();
}

bool Material::hasColor(std::string_view property) const {
    for (auto& kv : colors_)
        if (kv.first == property) return true;
    return false;
}

void Material::setColor(std::string_view property, Color value) {
    // Counts every call, even one that sets the same value again.
    ++version_;
    for (auto& [key, v] : colors_)
        if (key == property) {
            v = value;
            return;
        }
    colors_.emplace_back(std::string(property), value);
}

bool Material::loadFile(const std::string& path) {
    if (std::string kind = notARegularFile(path); !kind.empty()) {
        Log::error("cannot load material: " + kind + ": " + path);
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        Log::error("cannot load material: cannot read file: " + path);
        return false;
    }
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // check catches.
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::error("cannot load material: not a JSON object: " + path);
        return false;
    }
    if (auto it = doc.find("colors"); it != doc.end() && it->is_object()) {
        for (auto& [key, value] : it->items()) {
            Color c;
            // The type check must come first, because get throws on a value that is not a string.
            if (!value.is_string() || !Color::parse(value.get<std::string>().c_str(), c)) {
                Log::error("cannot load material: colour " + key +
                           " is not \"#rrggbb\" or \"#rrggbbaa\": " + path);
                return false;
            }
            // Applied at once, so colours read before a bad entry stay set even though the load
            // returns false.
            setColor(key, c);
        }
    }
    return true;
}

}  // namespace qelt
