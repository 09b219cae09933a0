#pragma once
// Scene files: JSON under assets/, read into nodes and components.
//   "#id" refers to an object, "#id:Type" to a component on it, "@template/path[:Type]" to a
//   template held for copying. Refs resolve after the whole file and its templates are read.
//   "template" copies a file in, with overrides; "repeat": N copies an object N times ("{i}" in its
//   name or id becomes the copy's index).
// Unknown keys, types, fields, ids or operations are errors naming the file and JSON path.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qelt {

class Node;
class Scene;

class SceneBuilder;

// The objects of a scene file, built and with every ref resolved, but detached: none of them has
// run and the engine knows none of them until SceneLoader::place.
class BuiltScene {
  public:
    BuiltScene(BuiltScene&&) noexcept;
    BuiltScene& operator=(BuiltScene&&) noexcept;
    ~BuiltScene();

  private:
    friend class SceneLoader;
    struct Parts;
    explicit BuiltScene(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

class SceneLoader {
  public:
    // The file whose "scene" is `name`, among the JSON files of `folder`. Throws SceneError.
    static std::string fileForScene(const std::string& folder, const std::string& name);
    // Reads a scene file and every template it uses into one tree. Safe on any thread.
    static nlohmann::json expandFile(const std::string& file);
    // Builds the objects of an expanded scene, detached. Throws SceneError and then leaves nothing
    // behind. Templates named by "@..." refs are built once into `templates`.
    static BuiltScene build(const nlohmann::json& expanded, Scene& templates);
    // Makes built objects the roots of `scene`, known to the engine, and activates them.
    static void place(BuiltScene built, Scene& scene);
    // Builds one template file as a child of `parent` (or a root of `scene`).
    static Node* instantiateTemplate(const std::string& templateName, Node* parent, Scene* scene);
    // Copies `original` and its subtree (see Engine::clone).
    static Node* cloneTree(const Node& original, Node* parent, Scene* scene);
    // Root folder of template files ("<assets>/templates" unless set).
    static std::string templateFolder();
    static void setTemplateFolder(std::string folder);
};

}  // namespace qelt
