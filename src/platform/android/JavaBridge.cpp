/*
 * Stands in for the Java side on a platform without it, answering a small set of classes and
 * methods with native equivalents. An object is represented by its class name and a state string:
 * construct() returns that string, and invoke() gets it back, or null for a static call. Calls
 * outside the set throw. Constructor and method calls, scanned files and plug-in paths are logged
 * in one mutex-guarded record that can be read back and reset.
 */
#include "platform/android/JavaBridge.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace qelt {
namespace {

// The mutex guards all three lists. It is not recursive, so code holding it must not call record()
// or the getters.
struct Recorded {
    std::mutex mutex;
    std::vector<std::string> scanned;
    std::vector<std::string> plugin;
    std::vector<JavaBridge::Call> calls;
};
Recorded& recorded() {
    static Recorded r;
    return r;
}

void record(const std::string& cls, const std::string& method, const std::vector<JavaValue>& args) {
    auto& r = recorded();
    std::lock_guard lock(r.mutex);
    r.calls.push_back({cls, method, args});
}

[[noreturn]] void unknown(const std::string& what, const std::string& cls) {
    throw std::runtime_error("Java bridge: no " + what + " on class " + cls + " on this platform");
}

// The index counts from 0 but the message from 1: a missing args[0] is reported as argument 1.
const std::string& stringArg(const std::vector<JavaValue>& args, size_t i, const std::string& where) {
    if (i >= args.size() || args[i].kind != JavaValue::Kind::String)
        throw std::runtime_error("Java bridge: " + where + " expects a string as argument " +
                                 std::to_string(i + 1));
    return args[i].text;
}

JavaValue file(std::string path) {
    return JavaValue::object("java.io.File", std::move(path));
}

}  // namespace

// Accepts both spellings of a class name, so "java/io/File" and "java.io.File" compare equal
// afterwards.
std::string JavaBridge::dotted(std::string className) {
    std::replace(className.begin(), className.end(), '/', '.');
    return className;
}

std::string JavaBridge::construct(const std::string& classNameIn, const std::vector<JavaValue>& args) {
    const std::string cls = dotted(classNameIn);
    // Recorded before the class is checked, so a refused constructor call appears in the record
    // too.
    record(cls, "<init>", args);
    // The path is the File's whole state; later calls on the object receive it through `state`.
    if (cls == "java.io.File") return stringArg(args, 0, "new File");
    if (cls == dotted(kPluginClass)) return {};
    unknown("constructor", cls);
}

JavaValue JavaBridge::invoke(const std::string& classNameIn, const std::string* state,
                             const std::string& method, const std::vector<JavaValue>& args) {
    namespace fs = std::filesystem;
    const std::string cls = dotted(classNameIn);
    record(cls, method, args);
    // A null `state` marks a static call. Both static cases return, and anything else throws here,
    // so `state` can be dereferenced below.
    if (!state) {  // static methods
        if (cls == "android.os.Environment" && method == "getExternalStorageDirectory")
            return file(Application::externalStorageDirectory());
        if (cls == kScannerClass && method == "scanFile") {
            if (args.size() < 2 || args[0].kind != JavaValue::Kind::Object ||
                args[1].kind != JavaValue::Kind::Strings)
                throw std::runtime_error("Java bridge: scanFile expects a context and a list of paths");
            for (const auto& path : args[1].texts) {
                Log::info("media scanner: scanFile " + path);
                // The lock is taken per path and only after logging, so it is not held during the
                // Log call.
                auto& r = recorded();
                std::lock_guard lock(r.mutex);
                r.scanned.push_back(path);
            }
            return {};
        }
        unknown("static method " + method, cls);
    }
    if (cls == "java.io.File") {
        // With an error code passed in, file system failures come back to the caller as false
        // instead of as exceptions.
        std::error_code ec;
        if (method == "exists") return JavaValue::of(fs::exists(*state, ec));
        if (method == "getPath") return JavaValue::of(*state);
        // False as well when the directory already exists, and the parent has to exist because
        // only one level is created.
        if (method == "mkdir") return JavaValue::of(fs::create_directory(*state, ec) && !ec);
        if (method == "renameTo") {
            if (args.empty() || args[0].kind != JavaValue::Kind::Object)
                throw std::runtime_error("Java bridge: renameTo expects a File");
            // Renaming a file to its own path changes nothing, so the answer is simply whether it
            // exists.
            if (args[0].text == *state) return JavaValue::of(fs::exists(*state, ec));
            fs::rename(*state, args[0].text, ec);
            return JavaValue::of(!ec);
        }
    }
    if (cls == "android.app.Activity" && method == "getApplicationContext")
        return JavaValue::object("android.content.Context", Application::identifier());
    // The plug-in constant goes through dotted() because `cls` is already in dotted form.
    if (cls == dotted(kPluginClass) && method == "savedVideoPath") {
        const std::string& location = stringArg(args, 0, "savedVideoPath");
        Log::info("native plug-in: savedVideoPath " + location);
        auto& r = recorded();
        std::lock_guard lock(r.mutex);
        // `state` plays no part for the plug-in; the call's only lasting effect is this entry,
        // which pluginPaths() returns.
        r.plugin.push_back(location);
        return {};
    }
    unknown("method " + method, cls);
}

// Unlike constructor and method calls, field reads are not recorded, so they do not show up in
// calls().
JavaValue JavaBridge::staticField(const std::string& classNameIn, const std::string& field) {
    const std::string cls = dotted(classNameIn);
    if (cls == kPlayerClass && field == "currentActivity")
        return JavaValue::object("android.app.Activity", Application::productName());
    unknown("static field " + field, cls);
}

std::vector<std::string> JavaBridge::scannedFiles() {
    // The lock lasts until the returned copy has been made, so the caller can read it while other
    // threads go on recording.
    std::lock_guard lock(recorded().mutex);
    return recorded().scanned;
}

std::vector<std::string> JavaBridge::pluginPaths() {
    std::lock_guard lock(recorded().mutex);
    return recorded().plugin;
}

std::vector<JavaBridge::Call> JavaBridge::calls() {
    std::lock_guard lock(recorded().mutex);
    return recorded().calls;
}

void JavaBridge::reset() {
    auto& r = recorded();
    // One lock covers all three clears, so no reader sees some lists emptied and others not within
    // a single acquisition.
    std::lock_guard lock(r.mutex);
    r.scanned.clear();
    r.plugin.clear();
    r.calls.clear();
}

}  // namespace qelt
