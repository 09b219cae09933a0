/*
 * Loads, runs, copies and dumps bindings that call a component's operation by name. Loading checks
 * the JSON shape at once but leaves the target to a resolveLater callback, which checks the
 * operation against the component's type before storing the target.
 */
#include "platform/engine/OperationCall.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"

namespace qelt {

void OperationCall::invoke(const std::string* dynamicArgument) const {
    Component* c = target.get();
    if (!c) {
        Log::error("MissingReference: binding." + op + ": its target is not set");
        return;
    }
    const OperationInfo* info = c->type().operation(op);
    // A fixed argument wins over the dynamic one, and the dynamic one is passed only to an
    // operation that takes a string. A slider's value is thus dropped for an operation without an
    // argument.
    std::string arg =
        hasArgument ? argument : (dynamicArgument && info && info->takesString ? *dynamicArgument : "");
    c->invoke(op, arg);
}

void invokeAll(const OperationBinding& binding, const std::string* dynamicArgument) {
    for (auto& call : binding) call.invoke(dynamicArgument);
}

void FieldTraits<OperationCall>::read(const nlohmann::json& j, OperationCall& v, FieldContext& ctx) {
    if (!j.is_object() || !j.contains("target") || !j.contains("op") || !j["target"].is_string() ||
        !j["op"].is_string())
        ctx.fail("expected { \"target\": \"#id:Type\", \"op\": \"Operation\" }");
    for (auto& [key, value] : j.items())
        if (key != "target" && key != "op" && key != "arg")
            ctx.fail("unknown key \"" + key + "\" in a binding");
    v.op = j["op"].get<std::string>();
    v.hasArgument = j.contains("arg");
    if (v.hasArgument) {
        if (!j["arg"].is_string()) ctx.fail("a binding's \"arg\" must be a text");
        v.argument = j["arg"].get<std::string>();
    }
    // The callback keeps this address, so v must stay in place until it has run; the other
    // captures are copies that outlive this call.
    OperationCall* target = &v;
    FieldContext where = ctx.child(".target");
    std::string ref = j["target"].get<std::string>();
    ctx.resolveLater(ref, "Component", [target, where, ref](Object* o) {
        Component* c = dynamic_cast<Component*>(o);
        if (!c) where.fail("\"" + ref + "\" must name a component (\"#id:Type\")");
        const OperationInfo* info = c->type().operation(target->op);
        if (!info) where.fail("unknown operation \"" + target->op + "\" on " + c->typeName());
        if (target->hasArgument && !info->takesString)
            where.fail("operation " + c->typeName() + "." + target->op + " takes no argument");
        target->target = c;
    });
}

void FieldTraits<OperationCall>::copy(const OperationCall& from, OperationCall& to, const CloneMap& map) {
    // The copy first shares the original's target, and is redirected only if that component was
    // cloned too. Targets outside the cloned part stay shared.
    to = from;
    if (Component* c = from.target.get())
        if (Object* r = map.find(c)) to.target = dynamic_cast<Component*>(r);
}

nlohmann::json FieldTraits<OperationCall>::dump(const OperationCall& v) {
    nlohmann::json j;
    // Written as type and path for a reader, not in the "#id:Type" form that read expects.
    j["target"] = v.target ? v.target->typeName() + " on " + v.target->node().path() : "null";
    j["op"] = v.op;
    if (v.hasArgument) j["arg"] = v.argument;
    return j;
}

}  // namespace qelt
