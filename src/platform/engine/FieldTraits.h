#pragma once
// How each field type is read from a scene file, copied by clone and dumped. Other layers add
// specializations for their asset types (sprites, clips, materials) next to those types.
#include <strings.h>

#include <array>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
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

// A plain struct read as a JSON object of its members; specialize with `members`, a tuple of
// member("name", &S::field). Keys left out keep their defaults; an unknown key is a load error.
//   template <> struct StructFields<Burst> {
//       static constexpr auto members = std::make_tuple(member("time", &Burst::time), ...);
//   };
template <class S>
struct StructFields;

template <class S, class F>
struct StructMember {
    const char* name;
    F S::*ptr;
};
template <class S, class F>
constexpr StructMember<S, F> member(const char* name, F S::*ptr) {
    return {name, ptr};
}

template <class S>
concept DescribedStruct = std::is_class_v<S> && requires {
    StructFields<S>::members;
};

template <DescribedStruct S>
struct FieldTraits<S> {
    static void read(const nlohmann::json& j, S& v, FieldContext& ctx) {
        if (!j.is_object()) ctx.fail("expected an object");
        for (const auto& item : j.items()) {
            // Named references, not a structured binding: clang 14 (the fuzz build) cannot
            // capture a binding in the lambda below.
            const std::string& key = item.key();
            const nlohmann::json& value = item.value();
            bool found = false;
            std::apply(
                [&](const auto&... m) {
                    ((!found && key == m.name ? (readMember(value, v.*(m.ptr), ctx, key), found = true)
                                              : false),
                     ...);
                },
                StructFields<S>::members);
            if (!found) ctx.fail("unknown field \"" + key + "\"");
        }
    }
    static void copy(const S& from, S& to, const CloneMap& map) {
        std::apply([&](const auto&... m) { (copyMember(from.*(m.ptr), to.*(m.ptr), map), ...); },
                   StructFields<S>::members);
    }
    static nlohmann::json dump(const S& v) {
        nlohmann::json out = nlohmann::json::object();
        std::apply([&](const auto&... m) { ((out[m.name] = dumpMember(v.*(m.ptr))), ...); },
                   StructFields<S>::members);
        return out;
    }
    static void bindName(S& v, const char*) {
        std::apply([&](const auto&... m) { (bindMember(v.*(m.ptr), m.name), ...); },
                   StructFields<S>::members);
    }

  private:
    template <class F>
    static void readMember(const nlohmann::json& j, F& f, FieldContext& ctx, const std::string& key) {
        FieldContext c = ctx.child("." + key);
        FieldTraits<F>::read(j, f, c);
    }
    template <class F>
    static void copyMember(const F& from, F& to, const CloneMap& map) {
        FieldTraits<F>::copy(from, to, map);
    }
    template <class F>
    static nlohmann::json dumpMember(const F& f) {
        return FieldTraits<F>::dump(f);
    }
    template <class F>
    static void bindMember(F& f, const char* name) {
        FieldTraits<F>::bindName(f, name);
    }
};

}  // namespace qelt
