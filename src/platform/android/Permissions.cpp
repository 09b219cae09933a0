/*
 * Keeps in-process tables of refused permissions and request counts behind static methods. A
 * request is just counted and logged, so a refused permission stays refused until setGranted or
 * reset changes it.
 */
#include "platform/android/Permissions.h"

#include <map>

#include "platform/engine/Log.h"

namespace qelt {
namespace {
struct PermissionState {
    // A permission with no entry counts as granted, so an empty map means that nothing is refused.
    std::map<std::string, bool> refused;
    std::map<std::string, int> requests;
};
PermissionState& state() {
    static PermissionState s;
    return s;
}
}  // namespace

bool Permissions::hasUserAuthorizedPermission(const std::string& permission) {
    auto it = state().refused.find(permission);
    return it == state().refused.end() || !it->second;
}

void Permissions::requestUserPermission(const std::string& permission) {
    ++state().requests[permission];
    Log::info("permission requested: " + permission);
}

void Permissions::setGranted(const std::string& permission, bool granted) {
    state().refused[permission] = !granted;
}

int Permissions::requestCount(const std::string& permission) {
    auto it = state().requests.find(permission);
    return it == state().requests.end() ? 0 : it->second;
}

void Permissions::reset() {
    state() = PermissionState{};
}

}  // namespace qelt
