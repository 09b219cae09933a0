#pragma once
// The class registry: each component type registers its name, factory, fields (name, type, default
// from its constructor) and operations (no argument or one string). It serves scene loading,
// template copies (`clone`), button bindings, timed calls by name, lookup by type name and dumps.
//
// Registration sits next to the class, in its .cpp:
//   QELT_COMPONENT(Uimanager, t) {
//       t.field("main_Panel", &Uimanager::main_Panel);
//       t.op("OnMusic_btn", &Uimanager::OnMusic_btn);
//   }
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Routine.h"

namespace qelt {

class Component;

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, FieldContext&)> read;
    std::function<void(const Component&, Component&, const CloneMap&)> copy;
    std::function<nlohmann::json(const Component&)> dump;
    std::function<void(Component&)> bindName;  // tells refs their field name, for error text
    // Loads the file a value of this field names (a picture) and holds it while the result is
    // kept: scene builds run it on every core before reading fields in order. Null for the fields
    // that name nothing to load; the same function for every field of one value type.
    std::shared_ptr<void> (*preload)(const nlohmann::json&) = nullptr;
};

struct OperationInfo {
    std::string name;
    bool takesString = false;
    std::function<void(Component&, const std::string&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index cppType = typeid(void);
    std::function<std::unique_ptr<Component>()> factory;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::type_index baseType = typeid(void);  // merged in once every class is registered
    // Which per-frame hooks the class overrides; the frame loop skips the others.
    bool runsFrame = true, runsLateFrame = true, runsGui = true;

    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
};

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A serialized field: loaded from scene files, copied by clone, shown in dumps.
    template <class F>
    TypeBuilder& field(const char* name, F T::*member) {
        FieldInfo f;
        f.name = name;
        f.read = [member](Component& c, const nlohmann::json& j, FieldContext& ctx) {
            FieldTraits<F>::read(j, static_cast<T&>(c).*member, ctx);
        };
        f.copy = [member](const Component& from, Component& to, const CloneMap& map) {
            FieldTraits<F>::copy(static_cast<const T&>(from).*member, static_cast<T&>(to).*member, map);
        };
        f.dump = [member](const Component& c) {
            return FieldTraits<F>::dump(static_cast<const T&>(c).*member);
        };
        f.bindName = [member, name](Component& c) {
            FieldTraits<F>::bindName(static_cast<T&>(c).*member, name);
        };
        if constexpr (requires(const nlohmann::json& j) { FieldTraits<F>::preload(j); })
            f.preload = &FieldTraits<F>::preload;
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& op(const char* name, void (T::*fn)()) {
        info_.operations.push_back(
            {name, false, [fn](Component& c, const std::string&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (T::*fn)(const std::string&)) {
        info_.operations.push_back(
            {name, true, [fn](Component& c, const std::string& a) { (static_cast<T&>(c).*fn)(a); }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (T::*fn)(std::string)) {
        info_.operations.push_back(
            {name, true, [fn](Component& c, const std::string& a) { (static_cast<T&>(c).*fn)(a); }});
        return *this;
    }
    // An operation that is a routine: calling it starts the routine on the component.
    TypeBuilder& op(const char* name, Routine (T::*fn)());
    TypeBuilder& op(const char* name, Routine (T::*fn)(std::string));

    // Takes over the fields and operations of a registered base class.
    template <class B>
    TypeBuilder& base();

  private:
    TypeInfo& info_;
};

class ClassRegistry {
  public:
    template <class T>
    static bool add(const char* name, void (*describe)(TypeBuilder<T>&)) {
        TypeInfo info;
        info.name = name;
        info.cppType = typeid(T);
        info.factory = [] { return std::unique_ptr<Component>(new T()); };
        // `&T::onFrame` names Component's own member unless T (or a base between) overrides it.
        info.runsFrame = !std::is_same_v<decltype(&T::onFrame), void (Component::*)()>;
        info.runsLateFrame = !std::is_same_v<decltype(&T::onLateFrame), void (Component::*)()>;
        info.runsGui = !std::is_same_v<decltype(&T::onGui), void (Component::*)()>;
        TypeBuilder<T> builder(info);
        describe(builder);
        insert(std::move(info));
        return true;
    }

    static const TypeInfo* find(std::string_view name);
    static const TypeInfo* find(std::type_index type);
    template <class T>
    static const TypeInfo& typeOf() {
        const TypeInfo* t = find(std::type_index(typeid(T)));
        if (!t) throw std::logic_error(std::string("component type not registered: ") + typeid(T).name());
        return *t;
    }
    static std::vector<std::string> typeNames();

    // A new component of a registered type, with its constructor's defaults and named refs.
    static std::unique_ptr<Component> create(const TypeInfo& type);

  private:
    static void insert(TypeInfo info);
};

}  // namespace qelt

#define QELT_COMPONENT_IMPL(Type, builder, line)                        \
    static void qeltDescribe##Type(::qelt::TypeBuilder<Type>& builder); \
    [[maybe_unused]] static const bool qeltRegistered##Type##line =     \
        ::qelt::ClassRegistry::add<Type>(#Type, &qeltDescribe##Type);   \
    static void qeltDescribe##Type(::qelt::TypeBuilder<Type>& builder)
#define QELT_COMPONENT_AT(Type, builder, line) QELT_COMPONENT_IMPL(Type, builder, line)
// Registers component class `Type` under its own name; the braces that follow describe it.
#define QELT_COMPONENT(Type, builder) QELT_COMPONENT_AT(Type, builder, __LINE__)

#include "platform/engine/Component.h"

namespace qelt {

template <class T>
TypeBuilder<T>& TypeBuilder<T>::op(const char* name, Routine (T::*fn)()) {
    info_.operations.push_back({name, false, [fn, name](Component& c, const std::string&) {
                                    c.startRoutine(name, (static_cast<T&>(c).*fn)());
                                }});
    return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::op(const char* name, Routine (T::*fn)(std::string)) {
    info_.operations.push_back({name, true, [fn, name](Component& c, const std::string& a) {
                                    c.startRoutine(name, (static_cast<T&>(c).*fn)(a));
                                }});
    return *this;
}

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::base() {
    info_.baseType = typeid(B);
    return *this;
}

}  // namespace qelt

namespace qelt {

template <class T>
std::string refTypeName() {
    if constexpr (std::is_same_v<T, Node>)
        return "Node";
    else if constexpr (std::is_same_v<T, Component>)
        return "Component";
    else {
        const TypeInfo* t = ClassRegistry::find(std::type_index(typeid(T)));
        return t ? t->name : "component of the expected type";
    }
}

template <class T>
T* refCast(Object* o) {
    if (!o) return nullptr;
    if constexpr (std::is_same_v<T, Node>) {
        return dynamic_cast<Node*>(o);
    } else {
        if (auto* n = dynamic_cast<Node*>(o)) return n->getComponent<T>();
        return dynamic_cast<T*>(o);
    }
}

template <class T>
nlohmann::json FieldTraits<Ref<T>>::dump(const Ref<T>& v) {
    T* p = v.get();
    if (!p) return nullptr;
    if constexpr (std::is_same_v<T, Node>)
        return "node " + p->path();
    else
        return "component " + p->typeName() + " on " + p->node().path();
}

}  // namespace qelt
