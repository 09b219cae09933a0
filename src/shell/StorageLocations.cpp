#include "shell/StorageLocations.h"

#include "platform/engine/Application.h"

namespace qelt {

std::string storageRootFrom(const std::string& persistentDataPath) {
    std::string marked = persistentDataPath;
    const std::string needle = "/Android";
    for (size_t at = marked.find(needle); at != std::string::npos; at = marked.find(needle, at + 1))
        marked.replace(at, needle.size(), "@");
    std::string root = marked.substr(0, marked.find('@'));
    for (char& c : root)
        if (c == '\\') c = '/';
    return root;
}

std::string storageRoot() {
    return storageRootFrom(Application::persistentDataPath());
}

std::string appFolder() {
    return storageRoot() + "/Corvatel_qelt";
}

}  // namespace qelt
