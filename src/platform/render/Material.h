#pragma once
// Named colour properties ("_Color", "_TintColor", ...) and a main texture. One shared instance per
// material asset name; a renderer that changes its own colours asks for an owned copy first.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Texture.h"

namespace qelt {

class Material {
  public:
    // The one instance for an asset name. Made on first use from assets/materials/<name>.json when that
    // file exists ({"colors": {"_Color": "#rrggbbaa"}}), otherwise with "_Color" white.
    static std::shared_ptr<Material> shared(const std::string& name);
    // A material of no asset, "_Color" white.
    static std::shared_ptr<Material> create(std::string name);
    // An owned copy (named "<name> (Instance)"), for one renderer to change alone.
    std::shared_ptr<Material> copy() const;

    // White when the property is absent.
    Color getColor(std::string_view property) const;
    void setColor(std::string_view property, Color value);
    bool hasColor(std::string_view property) const;
    // "_Color" (the main colour).
    Color color() const { return getColor("_Color"); }
    // What particles and lines are multiplied by: "_TintColor" when the material has one, else "_Color".
    Color tintColor() const { return hasColor("_TintColor") ? getColor("_TintColor") : color(); }
    // Bumped on every change.
    uint64_t version() const { return version_; }
    // Load colours from a JSON file; false (logged) on a bad file.
    bool loadFile(const std::string& path);

    std::string name;
    std::shared_ptr<Texture> mainTexture;

  private:
    std::vector<std::pair<std::string, Color>> colors_;
    uint64_t version_ = 1;
};

}  // namespace qelt
