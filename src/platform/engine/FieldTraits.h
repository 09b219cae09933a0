#pragma once
// How each field type is read from a scene file, copied by clone and dumped. Other layers add
// specializations for their asset types (sprites, clips, materials) next to those types.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Node;
class Component;

// A fault in a scene file, with the file name and the JSON path of the fault.
class SceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Maps objects of a copied subtree to their copies, so refs inside the copy point inside it.
struct CloneMap {
    std::map<const Object*, Object*> objects;
    Object* find(const Object* o) const {
        auto it = objects.find(o);
        return it == objects.end() ? nullptr : it->second;
    }
};

// What a field reader knows: where it is (for errors) and how to resolve "#id" refs later.
class FieldContext {
  public:
    using Resolver =
        std::function<Object*(const std::string& ref, const std::string& wantType, std::string& error)>;

    FieldContext(std::string file, std::string jsonPath, Resolver resolver,
                 std::vector<std::function<void()>>* deferred)
        : file_(std::move(file)),
          path_(std::move(jsonPath)),
          resolver_(std::move(resolver)),
          deferred_(deferred) {}

    const std::string& path() const { return path_; }
    const std::string& file() const { return file_; }
    [[noreturn]] void fail(const std::string& message) const {
        throw SceneError(file_ + ": " + path_ + ": " + message);
    }
    FieldContext child(const std::string& suffix) const {
        return {file_, path_ + suffix, resolver_, deferred_};
    }

    // Resolves `ref` once the whole file is read; `assign` gets the object (nullptr for null).
    void resolveLater(const std::string& ref, const std::string& wantType,
                      std::function<void(Object*)> assign) {
        if (!deferred_ || !resolver_) fail("references cannot be used here");
        auto self = *this;
        deferred_->push_back([self, ref, wantType, assign] {
            std::string error;
            Object* o = self.resolver_(ref, wantType, error);
            if (!o) self.fail(error);
            assign(o);
        });
    }

  private:
    std::string file_;
    std::string path_;
    Resolver resolver_;
    std::vector<std::function<void()>>* deferred_;
};

template <class T, class Enable = void>
struct FieldTraits;

// Plain values: read from JSON, copied as they are.
template <class T>
struct PlainFieldTraits {
    static void copy(const T& from, T& to, const CloneMap&) { to = from; }
    static void bindName(T&, const char*) {}
};

template <>
struct FieldTraits<bool> : PlainFieldTraits<bool> {
    static void read(const nlohmann::json& j, bool& v, FieldContext& ctx) {
        if (!j.is_boolean()) ctx.fail("expected true or false");
        v = j.get<bool>();
    }
    static nlohmann::json dump(const bool& v) { return v; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
    : PlainFieldTraits<T> {
    static void read(const nlohmann::json& j, T& v, FieldContext& ctx) {
        if (!j.is_number()) ctx.fail("expected a number");
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) ctx.fail("expected a whole number");
        }
        v = j.get<T>();
    }
    static nlohmann::json dump(const T& v) { return v; }
};

template <>
struct FieldTraits<std::string> : PlainFieldTraits<std::string> {
    static void read(const nlohmann::json& j, std::string& v, FieldContext& ctx) {
        if (!j.is_string()) ctx.fail("expected a text");
        v = j.get<std::string>();
    }
    static nlohmann::json dump(const std::string& v) { return v; }
};

template <>
struct FieldTraits<Vec2> : PlainFieldTraits<Vec2> {
    static void read(const nlohmann::json& j, Vec2& v, FieldContext& ctx) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            ctx.fail("expected [x, y]");
        v = {j[0].get<float>(), j[1].get<float>()};
    }
    static nlohmann::json dump(const Vec2& v) { return {v.x, v.y}; }
};

template <>
struct FieldTraits<Vec3> : PlainFieldTraits<Vec3> {
    static void read(const nlohmann::json& j, Vec3& v, FieldContext& ctx) {
        if (!j.is_array() || j.size() != 3) ctx.fail("expected [x, y, z]");
        for (auto& e : j)
            if (!e.is_number()) ctx.fail("expected [x, y, z]");
        v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    }
    static nlohmann::json dump(const Vec3& v) { return {v.x, v.y, v.z}; }
};

template <>
struct FieldTraits<Color> : PlainFieldTraits<Color> {
    static void read(const nlohmann::json& j, Color& v, FieldContext& ctx) {
        if (j.is_string()) {
            if (!Color::parse(j.get<std::string>().c_str(), v))
                ctx.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            return;
        }
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.fail("expected a colour");
        v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
             j.size() == 4 ? j[3].get<float>() : 1.0f};
    }
    static nlohmann::json dump(const Color& v) { return {v.r, v.g, v.b, v.a}; }
};

// The type name a Ref<T> asks the resolver for: "Node" for nodes, else the component's registry name.
template <class T>
std::string refTypeName();
// `o` as a T: a node's first T component when T is a component type. Defined in ClassRegistry.h.
template <class T>
T* refCast(Object* o);

template <class T>
struct FieldTraits<Ref<T>> {
    static void read(const nlohmann::json& j, Ref<T>& v, FieldContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) ctx.fail("expected a reference \"#id\" or \"#id:Type\"");
        Ref<T>* target = &v;
        FieldContext where = ctx;
        std::string ref = j.get<std::string>();
        ctx.resolveLater(ref, refTypeName<T>(), [target, where, ref](Object* o) {
            T* cast = refCast<T>(o);
            if (!cast) where.fail("\"" + ref + "\" is not a " + refTypeName<T>());
            const char* name = target->fieldName();
            target->reset(cast);
            target->setFieldName(name);
        });
    }
    static void copy(const Ref<T>& from, Ref<T>& to, const CloneMap& map) {
        const char* name = to.fieldName();
        T* p = from.get();
        Object* remapped = p ? map.find(p) : nullptr;
        to.reset(remapped ? dynamic_cast<T*>(remapped) : p);
        to.setFieldName(name);
    }
    static nlohmann::json dump(const Ref<T>& v);
    static void bindName(Ref<T>& v, const char* name) { v.setFieldName(name); }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static void read(const nlohmann::json& j, std::vector<E>& v, FieldContext& ctx) {
        if (!j.is_array()) ctx.fail("expected a list");
        // Sized first: deferred refs hold addresses of the elements.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            FieldContext c = ctx.child("[" + std::to_string(i) + "]");
            FieldTraits<E>::read(j[i], v[i], c);
        }
    }
    static void copy(const std::vector<E>& from, std::vector<E>& to, const CloneMap& map) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) FieldTraits<E>::copy(from[i], to[i], map);
    }
    static nlohmann::json dump(const std::vector<E>& v) {
        nlohmann::json out = nlohmann::json::array();
        for (auto& e : v) out.push_back(FieldTraits<E>::dump(e));
        return out;
    }
    static void bindName(std::vector<E>&, const char*) {}
};

}  // namespace qelt
