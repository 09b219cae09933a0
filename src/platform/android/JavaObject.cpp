/*
 * Forwards construction, method calls and static field reads to JavaBridge, keeping for an object
 * just its dotted class name and the state text the bridge gave it.
 */
#include "platform/android/JavaObject.h"

#include <stdexcept>

#include "platform/android/JavaBridge.h"

namespace qelt {

// className_ must be initialised before state_, in the order the header declares them: construct
// reads the dotted name from it, and className has been moved from by then.
JavaObject::JavaObject(std::string className, std::vector<JavaValue> args)
    : className_(JavaBridge::dotted(std::move(className))), state_(JavaBridge::construct(className_, args)) {}

JavaObject::JavaObject(const JavaValue& object) : className_(object.className), state_(object.text) {
    if (object.kind != JavaValue::Kind::Object)
        throw std::runtime_error("Java bridge: the call returned no object");
}

JavaValue JavaObject::call(const std::string& method, const std::vector<JavaValue>& args) const {
    return JavaBridge::invoke(className_, &state_, method, args);
}

JavaValue JavaObject::callStatic(const std::string& className, const std::string& method,
                                 const std::vector<JavaValue>& args) {
    return JavaBridge::invoke(className, nullptr, method, args);
}

JavaValue JavaObject::getStatic(const std::string& className, const std::string& field) {
    return JavaBridge::staticField(className, field);
}

}  // namespace qelt
