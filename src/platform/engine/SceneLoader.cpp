/*
 * Turns JSON scene and template files into node trees, and clones trees that already exist.
 * Expansion comes first and works on JSON alone: it copies templates in, unrolls repeats and marks
 * objects and components with their file and path, so that later errors can name the place.
 * Building then makes detached nodes, reads their fields, and resolves references once the ids are
 * known. Only after that are the components attached to the engine and the roots adopted by a
 * scene.
 */
#include "platform/engine/SceneLoader.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Cores.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/FileKind.h"

namespace qelt {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// An object with a key outside this set is refused, so a misspelt key cannot go unnoticed. The
// last two are the expander's own marks, accepted because children that came from a template pass
// through expandChecked again, already marked.
const std::set<std::string> kObjectKeys = {"id",       "name",   "tag",        "active",     "position",
                                           "rotation", "scale",  "rect",       "components", "children",
                                           "template", "repeat", "persistent", "__file",     "__path"};
const std::set<std::string> kRectKeys = {"anchors", "anchorMin", "anchorMax", "pivot", "pos", "size"};

std::string relativeName(const std::string& file) {
    fs::path p(file), assets(QELT_ASSETS_DIR);
    auto rel = p.lexically_relative(assets);
    return rel.empty() || rel.native().starts_with("..") ? file : rel.string();
}

// Paths are built as parent + ".key"; at the root of a template file the parent is empty.
std::string shownPath(const std::string& path) {
    return path.starts_with('.') ? path.substr(1) : path;
}

// With an empty path the middle part of the message drops out. [[noreturn]] lets callers use a
// value straight after a failed check, and lets readJson end in a catch without a return.
[[noreturn]] void fail(const std::string& file, const std::string& path, const std::string& message) {
    throw SceneError(relativeName(file) + ": " + (path.empty() ? "" : shownPath(path) + ": ") + message);
}

// A value of a JSON kind that no check above expected is still a fault at its path.
template <class F>
void atPath(const std::string& file, const std::string& path, F&& fn) {
    try {
        // A SceneError from inside passes through untouched, as only JSON exceptions are caught.
        // With nested calls the innermost path is therefore the one reported.
        fn();
    } catch (const json::exception& e) {
        fail(file, path, std::string("a value of the wrong kind (") + e.what() + ")");
    }
}

std::string textAt(const json& o, const char* key, const std::string& fallback, const std::string& file,
                   const std::string& path) {
    if (!o.contains(key)) return fallback;
    if (!o[key].is_string()) fail(file, path + "." + key, "expected a text");
    return o[key].get<std::string>();
}

json readJson(const std::string& file) {
    // A folder would throw from the stream and a fifo would block the loader for good.
    if (std::string kind = notARegularFile(file); !kind.empty()) fail(file, "", kind);
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(file, "", "cannot read the file");
    // Parsed from memory: through the stream, the parser takes each character by a call of its own.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail(file, "", "cannot read the file");
    try {
        return json::parse(text);
    } catch (const json::exception& e) {  // also a number too big for a double (1e400)
        fail(file, "", std::string("not valid JSON: ") + e.what());
    }
}

std::string objectFile(const json& o) {
    return o.value("__file", std::string("?"));
}
std::string objectPath(const json& o) {
    return o.value("__path", std::string(""));
}

// Expansion: templates copied in with overrides, repeats unrolled, ids scoped per template copy.
class Expander {
  public:
    // Takes `in` by value: the objects of a file are moved through, not copied at every level.
    json expandObject(json in, const std::string& file, const std::string& path, int depth) {
        json out;
        atPath(file, path, [&] { out = expandChecked(std::move(in), file, path, depth); });
        return out;
    }

    // Checks one object, marks it, merges its template and then expands its children. The
    // component list has to be checked before the merge, because applyTemplate compares the types
    // without testing that they are there.
    json expandChecked(json obj, const std::string& file, const std::string& path, int depth) {
        // Both a template and a step down to a child add one, so depths 0 to 32 are accepted and
        // 33 fails. This is what stops a template that contains itself.
        if (depth > 32) fail(file, path, "templates nest too deeply (a template that includes itself?)");
        if (!obj.is_object()) fail(file, path, "expected an object");
        textAt(obj, "id", "", file, path);
        textAt(obj, "name", "", file, path);
        for (auto& [key, value] : obj.items())
            if (!kObjectKeys.count(key)) fail(file, path, "unknown key \"" + key + "\"");
        obj["__file"] = file;
        obj["__path"] = path;
        if (obj.contains("components")) {
            if (!obj["components"].is_array()) fail(file, path + ".components", "expected a list");
            for (size_t i = 0; i < obj["components"].size(); ++i) {
                json& c = obj["components"][i];
                std::string cp = path + ".components[" + std::to_string(i) + "]";
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    fail(file, cp, "a component needs a \"type\"");
                c["__file"] = file;
                c["__path"] = cp;
            }
        }
        // From here on obj is the merged object. It has no "template" key left, but children that
        // the outer object brought along are still raw, which is why expandChildren runs after
        // this.
        if (obj.contains("template")) obj = applyTemplate(obj, file, path, depth);
        expandChildren(obj, file, path, depth);
        return obj;
    }

    void expandChildren(json& obj, const std::string& file, const std::string& path, int depth) {
        if (!obj.contains("children")) return;
        if (!obj["children"].is_array()) fail(file, path + ".children", "expected a list");
        json out = json::array();
        auto& children = obj["children"];
        for (size_t i = 0; i < children.size(); ++i) {
            std::string cp = path + ".children[" + std::to_string(i) + "]";
            // Each child was moved out and left a null behind, so the old list must not be read
            // again before it is replaced below. Repeated copies share one path, since they stem
            // from the same entry.
            for (auto& copy : unrollRepeat(std::move(children[i]), file, cp))
                out.push_back(expandObject(std::move(copy), file, cp, depth + 1));
        }
        obj["children"] = std::move(out);
    }

    // Gives the objects that an entry stands for: the entry itself without "repeat", none for 0,
    // otherwise n copies. A value that is no object is passed on, so that expandChecked reports
    // it.
    std::vector<json> unrollRepeat(json in, const std::string& file, const std::string& path) {
        if (!in.is_object() || !in.contains("repeat")) {
            std::vector<json> one;
            one.push_back(std::move(in));
            return one;
        }
        if (!in["repeat"].is_number_integer() || in["repeat"].get<int>() < 0)
            fail(file, path + ".repeat", "expected a whole number of copies");
        int n = in["repeat"].get<int>();
        std::vector<json> out;
        for (int i = 0; i < n; ++i) {
            json c = in;
            // The key has to go: children of a template pass through expandChildren again and
            // would be unrolled a second time.
            c.erase("repeat");
            for (const char* key : {"name", "id"})
                if (c.contains(key) && c[key].is_string()) {
                    std::string s = c[key].get<std::string>();
                    // "lamp{i}" with a repeat of 3 gives lamp0, lamp1 and lamp2. Only the object's
                    // own name and id are numbered, so a fixed id on a plain child would turn up
                    // in each copy, and the builder refuses an id used twice.
                    for (size_t at; (at = s.find("{i}")) != std::string::npos;)
                        s.replace(at, 3, std::to_string(i));
                    c[key] = s;
                }
            out.push_back(std::move(c));
        }
        return out;
    }

    // Lays the outer object over a fully expanded copy of the template. The copy's ids are scoped
    // before anything of the outer object goes in, so references written in the outer object stay
    // as they were written.
    json applyTemplate(const json& outer, const std::string& file, const std::string& path, int depth) {
        if (!outer["template"].is_string()) fail(file, path + ".template", "expected a template name");
        std::string name = outer["template"].get<std::string>();
        std::string tfile = SceneLoader::templateFolder() + "/" + name + ".json";
        if (!fs::exists(tfile)) fail(file, path + ".template", "no template named \"" + name + "\"");
        json base = expandObject(templateText(tfile), tfile, "", depth + 1);
        scopeIds(base, textAt(outer, "id", "", file, path));
        // Overrides: plain keys replace, rect keys merge, components merge by type, children append.
        for (auto& [key, value] : outer.items()) {
            if (key == "template" || key == "__file" || key == "__path" || key == "components" ||
                key == "children")
                continue;
            if (key == "rect" && base.contains("rect") && value.is_object()) {
                for (auto& [rk, rv] : value.items()) base["rect"][rk] = rv;
                continue;
            }
            base[key] = value;
        }
        if (outer.contains("components"))
            for (auto& c : outer["components"]) {
                bool merged = false;
                if (base.contains("components"))
                    for (auto& bc : base["components"])
                        if (bc["type"] == c["type"]) {
                            // The outer fields win and the template's other fields stay. The
                            // __file and __path marks are copied too, so errors in the merged
                            // component name the overriding place.
                            for (auto& [fk, fv] : c.items()) bc[fk] = fv;
                            merged = true;
                            break;
                        }
                if (!merged) base["components"].push_back(c);
            }
        if (outer.contains("children"))
            for (auto& ch : outer["children"]) base["children"].push_back(ch);
        base["__file"] = file;
        base["__path"] = path;
        return base;
    }

    // A template's file, read once per expansion however many objects copy it.
    const json& templateText(const std::string& tfile) {
        auto it = templates_.find(tfile);
        if (it == templates_.end()) it = templates_.emplace(tfile, readJson(tfile)).first;
        return it->second;
    }

    // Gives the ids defined inside one template copy their own scope, and rewrites the refs inside
    // it that name them. The copy's root takes the outer object's id when it has one.
    void scopeIds(json& root, const std::string& outerId) {
        // Nested copies are scoped from the inside out: an inner id becomes ~1/knob first, and
        // ~2/~1/knob when the copy around it is scoped. The counter gives each copy a new prefix,
        // which keeps the inner ids of two copies apart.
        std::string scope = "~" + std::to_string(++copies_) + "/";
        std::map<std::string, std::string> renamed;
        collectIds(root, scope, renamed);
        if (!outerId.empty()) {
            // If the template's root is called self and the outer id is door1, references to
            // "#self" inside the copy become "#door1" and not a scoped name.
            if (root.contains("id")) renamed[root["id"].get<std::string>()] = outerId;
        }
        renameIds(root, renamed);
        if (!outerId.empty()) root["id"] = outerId;
        rewriteRefs(root, renamed);
    }

    void collectIds(const json& o, const std::string& scope, std::map<std::string, std::string>& renamed) {
        if (o.contains("id") && o["id"].is_string())
            renamed[o["id"].get<std::string>()] = scope + o["id"].get<std::string>();
        if (o.contains("children"))
            for (auto& c : o["children"]) collectIds(c, scope, renamed);
    }

    void renameIds(json& o, const std::map<std::string, std::string>& renamed) {
        if (o.contains("id") && o["id"].is_string()) {
            auto it = renamed.find(o["id"].get<std::string>());
            if (it != renamed.end()) o["id"] = it->second;
        }
        if (o.contains("children"))
            for (auto& c : o["children"]) renameIds(c, renamed);
    }

    // With door mapped to ~3/door, "#door:Mover" splits at the colon into the id door and the rest
    // ":Mover", and becomes "#~3/door:Mover". A text whose id is not in the map stays as it is, so
    // other texts may begin with # too. Lists and objects are searched at every depth.
    static void rewriteValue(json& v, const std::map<std::string, std::string>& renamed) {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            if (s.size() < 2 || s[0] != '#') return;
            size_t colon = s.find(':');
            std::string id = s.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
            auto it = renamed.find(id);
            if (it != renamed.end())
                v = "#" + it->second + (colon == std::string::npos ? "" : s.substr(colon));
        } else if (v.is_array() || v.is_object()) {
            for (auto& e : v) rewriteValue(e, renamed);
        }
    }

    void rewriteRefs(json& o, const std::map<std::string, std::string>& renamed) {
        if (o.contains("components"))
            for (auto& c : o["components"])
                for (auto& [key, value] : c.items())
                    if (key != "type" && key != "__file" && key != "__path") rewriteValue(value, renamed);
        if (o.contains("children"))
            for (auto& c : o["children"]) rewriteRefs(c, renamed);
    }

  private:
    // Goes on counting over all objects of a file. Starting again for each object would hand out
    // ~1/ twice, and the builder would refuse the repeated ids.
    int copies_ = 0;
    std::map<std::string, json> templates_;  // by file
};

}  // namespace

// Building: nodes first (detached, so nothing runs yet), then fields, then refs, then activation.
class SceneBuilder {
  public:
    explicit SceneBuilder(Scene& templates) : templates_(templates) {}

    // The tree is still outside any scene and its components are unknown to the engine. Call this
    // for each root, then resolveAll, then attachAll.
    std::unique_ptr<Node> build(const json& o) {
        auto node = std::make_unique<Node>(textAt(o, "name", "Object", objectFile(o), objectPath(o)));
        buildInto(*node, o, nullptr);
        return node;
    }

    // Runs the work that was put off while fields were read. It has to wait for the last build
    // call: ids_ fills up as nodes are made, so an object further down the file could not be found
    // sooner.
    void resolveAll() {
        for (size_t i = 0; i < deferred_.size(); ++i) deferred_[i]();
        deferred_.clear();
    }

    // The engine learns of the built components only once nothing can fail any more.
    void attachAll() {
        for (Component* c : built_) Engine::instance().attach(c);
        built_.clear();
    }

  private:
    void buildInto(Node& node, const json& o, Node* parent) {
        atPath(objectFile(o), objectPath(o), [&] { buildChecked(node, o, parent); });
    }

    void buildChecked(Node& node, const json& o, Node* parent) {
        const std::string file = objectFile(o), path = objectPath(o);
        if (o.contains("id")) {
            if (!o["id"].is_string()) fail(file, path + ".id", "expected a text");
            std::string id = o["id"].get<std::string>();
            if (!ids_.emplace(id, &node).second)
                fail(file, path + ".id", "the id \"" + id + "\" is used twice");
            // A template copy's ids are scoped ("~3/name", "~5/~3/name" in a copy inside a copy);
            // outside it the plain name still finds the object as long as only one copy defines it.
            if (id[0] == '~') {
                std::string plain = id.substr(id.rfind('/') + 1);
                // The first copy to use a plain name claims it. With ~1/knob and ~2/knob, the
                // second finds the entry taken and sets it to null, which resolve reports as
                // ambiguous; a third leaves it null.
                auto [it, added] = aliases_.emplace(plain, &node);
                if (!added && it->second != &node) it->second = nullptr;
            }
        }
        node.tag = textAt(o, "tag", node.tag, file, path);
        if (o.contains("active")) {
            if (!o["active"].is_boolean()) fail(file, path + ".active", "expected true or false");
            node.activeSelf_ = o["active"].get<bool>();
        }
        if (o.contains("rect") || (parent && parent->hasRect())) readRect(node, o, file, path);
        FieldContext ctx(file, path, resolver(), &deferred_);
        for (auto [key, set] : {std::pair{"position", &Transform::setLocalPosition},
                                std::pair{"rotation", &Transform::setLocalEulerAngles},
                                std::pair{"scale", &Transform::setLocalScale}}) {
            if (!o.contains(key)) continue;
            Vec3 v;
            FieldContext c = ctx.child(std::string(".") + key);
            FieldTraits<Vec3>::read(o[key], v, c);
            (node.transform().*set)(v);
        }
        if (o.value("persistent", false)) persistent_.push_back(&node);
        if (o.contains("components"))
            for (auto& c : o["components"]) buildComponent(node, c);
        if (o.contains("children"))
            for (auto& c : o["children"]) {
                auto child =
                    std::make_unique<Node>(textAt(c, "name", "Object", objectFile(c), objectPath(c)));
                Node* raw = child.get();
                // The child is handed to its parent before it is filled, so if something in it
                // fails, the whole half-built tree is freed through its root.
                raw->parent_ = &node;
                node.children_.push_back(std::move(child));
                buildInto(*raw, c, &node);
            }
    }

    static Vec2 readVec2(const json& j, const std::string& file, const std::string& path) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            fail(file, path, "expected [x, y]");
        return {j[0].get<float>(), j[1].get<float>()};
    }

    // Goes from the general to the special: "anchors" comes first and may also set a size, then
    // the single keys replace what they name. So the preset "top" with "size": [0, 40] ends up 40
    // high, whatever size the preset gave.
    void readRect(Node& node, const json& o, const std::string& file, const std::string& path) {
        // Made before the test for "rect", so a child of a node with a rect gets one as well, even
        // when its JSON does not mention it.
        UiRect& r = node.ensureRect();
        if (!o.contains("rect")) return;
        const json& j = o["rect"];
        std::string rp = path + ".rect";
        if (!j.is_object()) fail(file, rp, "expected an object");
        for (auto& [key, value] : j.items())
            if (!kRectKeys.count(key)) fail(file, rp, "unknown key \"" + key + "\"");
        if (j.contains("anchors")) {
            const json& a = j["anchors"];
            if (a.is_string()) {
                static const std::map<std::string, std::pair<Vec2, Vec2>> presets = {
                    {"center", {{0.5f, 0.5f}, {0.5f, 0.5f}}},
                    {"stretch", {{0, 0}, {1, 1}}},
                    {"top", {{0, 1}, {1, 1}}},
                    {"bottom", {{0, 0}, {1, 0}}},
                    {"left", {{0, 0}, {0, 1}}},
                    {"right", {{1, 0}, {1, 1}}},
                    {"top-left", {{0, 1}, {0, 1}}},
                    {"top-right", {{1, 1}, {1, 1}}},
                    {"bottom-left", {{0, 0}, {0, 0}}},
                    {"bottom-right", {{1, 0}, {1, 0}}},
                    {"top-center", {{0.5f, 1}, {0.5f, 1}}},
                    {"bottom-center", {{0.5f, 0}, {0.5f, 0}}},
                    {"middle-left", {{0, 0.5f}, {0, 0.5f}}},
                    {"middle-right", {{1, 0.5f}, {1, 0.5f}}},
                    {"stretch-x", {{0, 0.5f}, {1, 0.5f}}},
                    {"stretch-y", {{0.5f, 0}, {0.5f, 1}}}};
                auto it = presets.find(a.get<std::string>());
                if (it == presets.end())
                    fail(file, rp + ".anchors", "unknown anchor preset \"" + a.get<std::string>() + "\"");
                r.anchorMin = it->second.first;
                r.anchorMax = it->second.second;
                // A stretching axis starts with size 0 and the other with 100: if only x
                // stretches, the result is {0, 100}. When neither stretches, the rect keeps the
                // size it had.
                if (r.stretchesX() || r.stretchesY())
                    r.sizeDelta = {r.stretchesX() ? 0.0f : 100.0f, r.stretchesY() ? 0.0f : 100.0f};
            } else if (a.is_array() && a.size() == 4) {
                r.anchorMin = {a[0].get<float>(), a[1].get<float>()};
                r.anchorMax = {a[2].get<float>(), a[3].get<float>()};
                if (r.stretchesX() || r.stretchesY())
                    r.sizeDelta = {r.stretchesX() ? 0.0f : 100.0f, r.stretchesY() ? 0.0f : 100.0f};
            } else {
                fail(file, rp + ".anchors", "expected a preset name or [minX, minY, maxX, maxY]");
            }
        }
        if (j.contains("anchorMin")) r.anchorMin = readVec2(j["anchorMin"], file, rp + ".anchorMin");
        if (j.contains("anchorMax")) r.anchorMax = readVec2(j["anchorMax"], file, rp + ".anchorMax");
        if (j.contains("pivot")) r.pivot = readVec2(j["pivot"], file, rp + ".pivot");
        if (j.contains("pos")) r.anchoredPosition = readVec2(j["pos"], file, rp + ".pos");
        if (j.contains("size")) r.sizeDelta = readVec2(j["size"], file, rp + ".size");
    }

    // Reads the fields into a component that no node holds yet. When a field fails, the component
    // is simply freed, and neither the node nor built_ has an entry for it.
    void buildComponent(Node& node, const json& c) {
        const std::string file = objectFile(c), path = objectPath(c);
        std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = ClassRegistry::find(typeName);
        if (!type) fail(file, path + ".type", "unknown component type \"" + typeName + "\"");
        auto comp = ClassRegistry::create(*type);
        for (const auto& item : c.items()) {
            // Named references: clang 14 (the fuzz build) cannot capture a structured binding.
            const std::string& key = item.key();
            const nlohmann::json& value = item.value();
            if (key == "type" || key == "__file" || key == "__path") continue;
            if (key == "enabled") {
                if (!value.is_boolean()) fail(file, path + ".enabled", "expected true or false");
                comp->enabled_ = value.get<bool>();
                continue;
            }
            const FieldInfo* f = type->field(key);
            if (!f) fail(file, path + "." + key, "unknown field \"" + key + "\" of " + typeName);
            FieldContext ctx(relativeName(file), shownPath(path + "." + key), resolver(), &deferred_);
            atPath(file, path + "." + key, [&] { f->read(*comp, value, ctx); });
        }
        Component* raw = comp.get();
        // Set only after the fields have been read, so a field reader cannot rely on the
        // component's node or type.
        raw->node_ = &node;
        raw->type_ = type;
        node.components_.push_back(std::move(comp));
        built_.push_back(raw);
    }

    // The lambda holds this, so the builder must stay alive and at its address as long as deferred
    // work is waiting.
    FieldContext::Resolver resolver() {
        return [this](const std::string& ref, const std::string& wantType, std::string& error) -> Object* {
            return resolve(ref, wantType, error);
        };
    }

    Object* resolve(const std::string& ref, const std::string&, std::string& error) {
        if (ref.size() < 2 || (ref[0] != '#' && ref[0] != '@')) {
            error = "\"" + ref + "\" is not a reference (\"#id\", \"#id:Type\" or \"@template\")";
            return nullptr;
        }
        size_t colon = ref.find(':');
        // "#door:Mover" has its colon at index 5, so the id is the 4 characters from index 1,
        // door, and the type is Mover. Without a colon the reference means the node itself.
        std::string id = ref.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
        std::string type = colon == std::string::npos ? "" : ref.substr(colon + 1);
        Node* node = nullptr;
        if (ref[0] == '@') {
            node = templateNode(id, error);
            if (!node) return nullptr;
        } else {
            // Exact ids win over aliases, so an object that the scene file itself calls knob is
            // found even when several template copies define a knob.
            auto it = ids_.find(id);
            if (it != ids_.end()) {
                node = it->second;
            } else if (auto alias = aliases_.find(id); alias != aliases_.end()) {
                node = alias->second;
                if (!node) {
                    error = "the id \"" + id + "\" is defined in several template copies";
                    return nullptr;
                }
            } else {
                error = "unknown id \"" + id + "\"";
                return nullptr;
            }
        }
        if (type.empty()) return node;
        if (!ClassRegistry::find(type)) {
            error = "unknown component type \"" + type + "\"";
            return nullptr;
        }
        Component* c = node->getComponent(type);
        if (!c) error = "the object \"" + id + "\" has no " + type;
        return c;
    }

    // Makes the node of a template at its first "@name" and finds it again later by its tag, so
    // references to one template share one node. If that tag were changed on the root, the next
    // reference would build another instance.
    Node* templateNode(const std::string& name, std::string& error) {
        for (auto& r : templates_.roots())
            if (r->tag == "template:" + name) return r.get();
        std::string tfile = SceneLoader::templateFolder() + "/" + name + ".json";
        if (!fs::exists(tfile)) {
            error = "no template named \"" + name + "\"";
            return nullptr;
        }
        Node* n = SceneLoader::instantiateTemplate(name, nullptr, &templates_);
        n->tag = "template:" + name;
        return n;
    }

  public:
    std::vector<Node*> persistent_;

  private:
    Scene& templates_;
    // Belongs to one builder, so an id has to be unique within one scene file or one template
    // instance, not across everything that is loaded.
    std::map<std::string, Node*> ids_;
    std::map<std::string, Node*> aliases_;  // nullptr: ambiguous
    std::vector<std::function<void()>> deferred_;
    // The nodes own these components, so the trees have to stay alive until attachAll has run.
    std::vector<Component*> built_;
};

namespace {
std::mutex templateFolderMutex;
// Call this only with templateFolderMutex held, and keep the lock for as long as the reference is
// used.
std::string& templateFolderSetting() {
    static std::string folder = std::string(QELT_ASSETS_DIR) + "/templates";
    return folder;
}
}  // namespace

std::string SceneLoader::templateFolder() {
    std::lock_guard lock(templateFolderMutex);
    return templateFolderSetting();
}

void SceneLoader::setTemplateFolder(std::string folder) {
    std::lock_guard lock(templateFolderMutex);
    templateFolderSetting() = std::move(folder);
}

// Reads the .json files of the folder until one names the scene. Directory order is unspecified,
// so if two files use the same name, either may be returned. A found file is remembered for the
// whole run; a miss is not, so a scene added later can still be found.
std::string SceneLoader::fileForScene(const std::string& folder, const std::string& name) {
    static std::mutex cacheMutex;
    static std::map<std::pair<std::string, std::string>, std::string> cache;
    std::lock_guard lock(cacheMutex);
    auto key = std::make_pair(folder, name);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::error_code ec;
    // A file that cannot say which scene it is may be the one asked for: its fault is the news.
    std::string unreadable;
    // With ec, a folder that cannot be opened gives an empty loop, and so ends in the error below.
    for (auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".json") continue;
        const std::string file = entry.path().string();
        try {
            json j = readJson(file);
            if (!j.is_object()) fail(file, "", "expected an object with \"scene\" and \"objects\"");
            if (!j.contains("scene")) continue;
            if (!j["scene"].is_string()) fail(file, "scene", "expected a text");
            if (j["scene"] == name) {
                cache[key] = file;
                return file;
            }
        } catch (const SceneError& e) {
            unreadable += std::string("; ") + e.what();
        }
    }
    throw SceneError("no scene named \"" + name + "\" in " + folder + unreadable);
}

json SceneLoader::expandFile(const std::string& file) {
    json doc = readJson(file);
    if (!doc.is_object()) fail(file, "", "expected an object with \"scene\" and \"objects\"");
    if (doc.contains("scene") && !doc["scene"].is_string()) fail(file, "scene", "expected a text");
    for (auto& [key, value] : doc.items())
        if (key != "scene" && key != "objects") fail(file, "", "unknown key \"" + key + "\"");
    if (!doc.contains("objects") || !doc["objects"].is_array())
        fail(file, "objects", "expected a list of objects");
    Expander ex;
    json out;
    out["scene"] = doc.value("scene", fs::path(file).stem().string());
    out["objects"] = json::array();
    for (size_t i = 0; i < doc["objects"].size(); ++i) {
        std::string path = "objects[" + std::to_string(i) + "]";
        for (auto& copy : ex.unrollRepeat(std::move(doc["objects"][i]), file, path))
            out["objects"].push_back(ex.expandObject(std::move(copy), file, path, 0));
    }
    return out;
}

// Kept behind a pointer, so moving a BuiltScene leaves the builder at its address. Dropping one
// that was never placed frees its nodes before their components were attached to the engine.
struct BuiltScene::Parts {
    explicit Parts(Scene& templates) : builder(templates) {}
    SceneBuilder builder;
    std::vector<std::unique_ptr<Node>> roots;
};

BuiltScene::BuiltScene(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// The moves and the destructor are defaulted here, below Parts, because unique_ptr has to see the
// full type to delete it.
BuiltScene::BuiltScene(BuiltScene&&) noexcept = default;
BuiltScene& BuiltScene::operator=(BuiltScene&&) noexcept = default;
BuiltScene::~BuiltScene() = default;

namespace {

// The files the scene's fields name (the main scene's 52 PNGs and its SVGs), loaded on every core
// at once; the build then reads its fields in order on this thread and finds them loaded. The
// result holds them until the build has them.
std::vector<std::shared_ptr<void>> preloadAssets(const json& expanded) {
    std::vector<std::pair<const FieldInfo*, const json*>> jobs;
    // Keyed by load function and text, so a picture named by forty objects is loaded once, while
    // two different functions given the same text each get a job.
    std::set<std::pair<void*, std::string>> seen;
    std::function<void(const json&)> walk = [&](const json& o) {
        if (!o.is_object()) return;
        if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
            for (const json& c : *cs) {
                auto t = c.is_object() ? c.find("type") : c.end();
                const TypeInfo* type =
                    t != c.end() && t->is_string() ? ClassRegistry::find(t->get<std::string>()) : nullptr;
                if (!type) continue;
                for (const FieldInfo& f : type->fields) {
                    auto v = f.preload ? c.find(f.name) : c.end();
                    if (v != c.end() && v->is_string() &&
                        seen.emplace(reinterpret_cast<void*>(f.preload), v->get<std::string>()).second)
                        jobs.emplace_back(&f, &*v);
                }
            }
        if (auto children = o.find("children"); children != o.end() && children->is_array())
            for (const json& c : *children) walk(c);
    };
    if (auto objects = expanded.find("objects"); objects != expanded.end() && objects->is_array())
        for (const json& o : *objects) walk(o);

    std::vector<std::shared_ptr<void>> held(jobs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // fetch_add hands each index to one thread, and each index has its own slot in held, which
        // was sized beforehand, so no lock is needed. The preload functions run side by side and
        // have to allow that; they also must not throw, as an exception that leaves a thread ends
        // the program.
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();)
            held[i] = jobs[i].first->preload(*jobs[i].second);
    };
    // About one thread for four jobs, this one included, up to the number of usable cores. With 8
    // cores, 10 jobs give min(8, 3) - 1 = 2 helpers, and 3 jobs or fewer give none. Neither side
    // of the min is below 1, so the subtraction cannot wrap.
    const size_t helpers = std::min<size_t>(size_t(std::max(1, usableCores())), jobs.size() / 4 + 1) - 1;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
    // The helpers have to finish before the return, as work refers to next, jobs and held, which
    // are locals of this function.
    for (std::thread& t : threads) t.join();
    return held;
}

}  // namespace

BuiltScene SceneLoader::build(const json& expanded, Scene& templates) {
    // Not read below, but it needs a name: as a temporary it would be gone before the first field
    // is read.
    const auto preloaded = preloadAssets(expanded);
    auto parts = std::make_unique<BuiltScene::Parts>(templates);
    for (auto& o : expanded["objects"]) parts->roots.push_back(parts->builder.build(o));
    parts->builder.resolveAll();
    return BuiltScene(std::move(parts));
}

void SceneLoader::place(BuiltScene built, Scene& scene) {
    BuiltScene::Parts& parts = *built.parts_;
    // Attached before adoptRoot, since adoption refreshes the active state and the engine should
    // know the components by then.
    parts.builder.attachAll();
    for (auto& r : parts.roots) scene.adoptRoot(std::move(r));
    // The pointers stay good after the moves above, because only the ownership of the nodes
    // changed hands. A persistent mark on a node with a parent has no effect here.
    for (Node* p : parts.builder.persistent_)
        if (!p->parent()) Engine::instance().dontDestroyOnLoad(*p);
}

// Builds one instance of a template and hangs it under parent, or makes it a root of scene, or of
// the active scene if scene is null. With a parent, scene only decides where nodes for "@name"
// references go. If scene is null, an active scene must exist even when a parent is given.
Node* SceneLoader::instantiateTemplate(const std::string& templateName, Node* parent, Scene* scene) {
    std::string tfile = templateFolder() + "/" + templateName + ".json";
    Expander ex;
    // Here the template is the outermost object and is not merged into another, so the ids of its
    // own file stay unscoped.
    json obj = ex.expandObject(readJson(tfile), tfile, "", 0);
    SceneBuilder b(scene ? *scene : *Engine::instance().activeScene());
    auto node = b.build(obj);
    b.resolveAll();
    b.attachAll();
    Node* raw = node.get();
    if (parent) {
        raw->parent_ = parent;
        raw->setSceneRecursive(parent->scene_);
        parent->children_.push_back(std::move(node));
        raw->refreshActive(parent->activeInHierarchy());
    } else {
        (scene ? scene : Engine::instance().activeScene())->adoptRoot(std::move(node));
    }
    return raw;
}

struct SceneCloner {
    // Copies the tree without field values and positions, and notes each original with its copy.
    // Fields have to wait because one may refer to a node or component that has not been copied
    // yet; positions wait until cloneTree has linked the copy into its place.
    static void copyStructure(const Node& from, Node& to, CloneMap& map,
                              std::vector<std::pair<const Component*, Component*>>& comps) {
        map.objects[&from] = &to;
        to.tag = from.tag;
        to.activeSelf_ = from.activeSelf_;
        if (from.rect()) {
            UiRect& r = to.ensureRect();
            const UiRect& s = *from.rect();
            r.anchorMin = s.anchorMin;
            r.anchorMax = s.anchorMax;
            r.pivot = s.pivot;
            r.sizeDelta = s.sizeDelta;
            r.anchoredPosition = s.anchoredPosition;
        }
        to.transform().setLocalRotation(from.transform().localRotation());
        to.transform().setLocalScale(from.transform().localScale());
        for (auto& c : from.components_) {
            if (c->destroyed_) continue;
            auto copy = ClassRegistry::create(c->type());
            copy->enabled_ = c->enabled_;
            copy->node_ = &to;
            copy->type_ = &c->type();
            map.objects[c.get()] = copy.get();
            comps.push_back({c.get(), copy.get()});
            to.components_.push_back(std::move(copy));
            // Attached at once, unlike in the builder: a clone reads no JSON that might still be
            // refused.
            Engine::instance().attach(to.components_.back().get());
        }
        for (auto& ch : from.children_) {
            auto child = std::make_unique<Node>(ch->name);
            Node* raw = child.get();
            raw->parent_ = &to;
            to.children_.push_back(std::move(child));
            copyStructure(*ch, *raw, map, comps);
        }
    }

    // Pairs the children by index, which works because copyStructure made one child for each
    // original child, in the same order.
    static void copyPositions(const Node& from, Node& to) {
        to.transform().setLocalPosition(from.transform().localPosition());
        for (size_t i = 0; i < from.childCount(); ++i) copyPositions(*from.child(i), *to.child(i));
    }
};

Node* SceneLoader::cloneTree(const Node& original, Node* parent, Scene* scene) {
    auto root = std::make_unique<Node>(original.name);
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> comps;
    SceneCloner::copyStructure(original, *root, map, comps);
    // The map is complete now, so a copy function can turn a reference to an original inside the
    // tree into one to its copy, wherever that lies.
    for (auto& [from, to] : comps)
        for (auto& f : from->type().fields) f.copy(*from, *to, map);
    Node* raw = root.get();
    if (parent) {
        raw->parent_ = parent;
        raw->setSceneRecursive(parent->scene_);
        parent->children_.push_back(std::move(root));
        SceneCloner::copyPositions(original, *raw);
        raw->refreshActive(parent->activeInHierarchy());
    } else {
        Scene* target = scene ? scene : Engine::instance().activeScene();
        raw->setSceneRecursive(target);
        // Comes before adoptRoot, which refreshes the active state: the whole tree should have its
        // positions by then, as in the branch above.
        SceneCloner::copyPositions(original, *raw);
        target->adoptRoot(std::move(root));
    }
    return raw;
}

}  // namespace qelt
