#pragma once
// The desktop side of the phone's Java classes that the app calls: the file class on the file
// system, the external-storage directory (the storage root), the current activity and its
// application context, the media scanner and the native plug-in. Scanner and plug-in calls are
// recorded here for tests and written to the log.
#include <string>
#include <vector>

#include "platform/android/JavaValue.h"

namespace qelt {

class JavaBridge {
  public:
    // The engine's player class, whose static field "currentActivity" is the running activity.
    static constexpr const char* kPlayerClass = "com.qelt.engine.QeltPlayer";
    static constexpr const char* kPluginClass = "com.qelt.qeltmodulelibrary.MyPlugin";
    static constexpr const char* kScannerClass = "android.media.MediaScannerConnection";

    struct Call {
        std::string className;  // "." separators
        std::string method;
        std::vector<JavaValue> args;
    };

    // Every file the media scanner was asked to index, in order.
    static std::vector<std::string> scannedFiles();
    // Every location handed to the plug-in's "savedVideoPath", in order.
    static std::vector<std::string> pluginPaths();
    // Every static and instance call made through the bridge, in order.
    static std::vector<Call> calls();
    // Forgets what was recorded.
    static void reset();

    // Dispatch, used by JavaObject. `state` is the object's text, nullptr for static methods.
    static std::string construct(const std::string& className, const std::vector<JavaValue>& args);
    static JavaValue invoke(const std::string& className, const std::string* state, const std::string& method,
                            const std::vector<JavaValue>& args);
    static JavaValue staticField(const std::string& className, const std::string& field);

    // "java/io/File" -> "java.io.File".
    static std::string dotted(std::string className);
};

}  // namespace qelt
