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

std::string storageRootFrom(const std::string& persistentDataPath, const std::string& externalStorage) {
    // Only the part below the storage folder is cut, so a folder whose own path holds "@" or
    // "/Android" stays the root instead of sending the app to one of its parents.
    if (!externalStorage.empty() && persistentDataPath.rfind(externalStorage + "/", 0) == 0)
        return externalStorage + storageRootFrom(persistentDataPath.substr(externalStorage.size()));
    return storageRootFrom(persistentDataPath);
}

std::string storageRoot() {
    return storageRootFrom(Application::persistentDataPath(), Application::externalStorageDirectory());
}

std::string appFolder() {
    return storageRoot() + "/Corvatel_qelt";
}

}  // namespace qelt
