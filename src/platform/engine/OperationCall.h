#pragma once
// A bound call of an operation by name on a component, as buttons, sliders and toggles keep them:
//   "onClick": [ { "target": "#home:Main_panel", "op": "OnPlay_btn" } ]
// An unknown operation, or an argument given to an operation that takes none, is a load error.
#include <string>
#include <vector>

#include "platform/engine/FieldTraits.h"

namespace qelt {

struct OperationCall {
    Ref<Component> target;
    std::string op;
    std::string argument;
    bool hasArgument = false;

    // Calls it inside the error boundary; a dead target is logged as a missing reference.
    // `dynamicArgument` is passed when the call has no fixed argument (a slider's value, say).
    void invoke(const std::string* dynamicArgument = nullptr) const;
};

using OperationBinding = std::vector<OperationCall>;

// Invokes every call of a binding in order.
void invokeAll(const OperationBinding& binding, const std::string* dynamicArgument = nullptr);

template <>
struct FieldTraits<OperationCall> {
    static void read(const nlohmann::json& j, OperationCall& v, FieldContext& ctx);
    static void copy(const OperationCall& from, OperationCall& to, const CloneMap& map);
    static nlohmann::json dump(const OperationCall& v);
    static void bindName(OperationCall&, const char*) {}
};

}  // namespace qelt
