/*
 * Holds the component types in two maps, one by name and one leading from the C++ type to that
 * name. QELT_COMPONENT inserts types during static initialisation; both forms of find first merge
 * base classes in, so callers see inherited fields and operations too.
 */
#include "platform/engine/ClassRegistry.h"

#include <algorithm>

namespace qelt {
namespace {
struct Registry {
    std::map<std::string, TypeInfo, std::less<>> byName;
    std::map<std::type_index, std::string> byType;
    bool basesMerged = false;
};
// A local static exists from its first use, so registrations in other files can run before this
// file's own statics.
Registry& registry() {
    static Registry r;
    return r;
}

// Bases are merged lazily: registration order across files is not known at static-init time.
void mergeBases() {
    auto& r = registry();
    if (r.basesMerged) return;
    r.basesMerged = true;
    std::function<void(TypeInfo&)> merge = [&](TypeInfo& t) {
        if (t.baseType == typeid(void)) return;
        auto it = r.byType.find(t.baseType);
        if (it == r.byType.end()) return;
        TypeInfo& b = r.byName.at(it->second);
        // The base is completed first, so for C on B on A, B already has A's fields when C copies
        // them. Setting baseType to void at the end keeps a type from merging twice.
        merge(b);
        auto fields = b.fields;
        // Base fields come first, so field() returns the base's entry when both share a name.
        fields.insert(fields.end(), t.fields.begin(), t.fields.end());
        t.fields = std::move(fields);
        auto ops = b.operations;
        ops.insert(ops.end(), t.operations.begin(), t.operations.end());
        t.operations = std::move(ops);
        t.baseType = typeid(void);
    };
    for (auto& [name, t] : r.byName) merge(t);
}
}  // namespace

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
    for (auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

void ClassRegistry::insert(TypeInfo info) {
    auto& r = registry();
    r.byType[info.cppType] = info.name;
    std::string name = info.name;
    r.byName[name] = std::move(info);
    // A later registration may be the base an earlier type was waiting for, so the next find
    // merges again.
    r.basesMerged = false;
}

const TypeInfo* ClassRegistry::find(std::string_view name) {
    mergeBases();
    auto& r = registry();
    auto it = r.byName.find(name);
    // Map entries do not move, so the pointer stays valid when more types are inserted.
    return it == r.byName.end() ? nullptr : &it->second;
}

const TypeInfo* ClassRegistry::find(std::type_index type) {
    mergeBases();
    auto& r = registry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : &r.byName.at(it->second);
}

std::vector<std::string> ClassRegistry::typeNames() {
    std::vector<std::string> out;
    for (auto& [name, t] : registry().byName) out.push_back(name);
    return out;
}

std::unique_ptr<Component> ClassRegistry::create(const TypeInfo& type) {
    auto c = type.factory();
    for (auto& f : type.fields) f.bindName(*c);
    return c;
}

}  // namespace qelt
