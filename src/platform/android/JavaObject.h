#pragma once
// A Java object reached through the bridge, named by the class and method names the app uses:
//   JavaObject file("java/io/File", {JavaValue::of(path)});
//   bool there = file.call("exists").boolean;
//   JavaValue dir = JavaObject::callStatic("android/os/Environment", "getExternalStorageDirectory");
// Class names are taken with "/" or "." separators. An unknown class, method or field throws
// (the engine's error boundary logs it and ends the operation).
#include <string>
#include <vector>

#include "platform/android/JavaValue.h"

namespace qelt {

class JavaObject {
  public:
    // A new object of `className` built with `args`.
    JavaObject(std::string className, std::vector<JavaValue> args = {});
    // Wraps an object a call returned (kind Object).
    explicit JavaObject(const JavaValue& object);

    JavaValue call(const std::string& method, const std::vector<JavaValue>& args = {}) const;
    static JavaValue callStatic(const std::string& className, const std::string& method,
                                const std::vector<JavaValue>& args = {});
    static JavaValue getStatic(const std::string& className, const std::string& field);

    const std::string& className() const { return className_; }
    // This object as a value to pass to a call.
    JavaValue value() const { return JavaValue::object(className_, state_); }

  private:
    std::string className_;
    std::string state_;
};

}  // namespace qelt
