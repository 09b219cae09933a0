#pragma once
// Runtime permissions as the phone has them. On the desktop every permission starts granted;
// tests and hosts set each one granted or refused and read how often it was requested.
#include <string>

namespace qelt {

class Permissions {
  public:
    static constexpr const char* kReadExternalStorage = "android.permission.READ_EXTERNAL_STORAGE";
    static constexpr const char* kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

    static bool hasUserAuthorizedPermission(const std::string& permission);
    // Shows the platform's dialog; the answer is not waited for (the desktop answers nothing).
    static void requestUserPermission(const std::string& permission);

    static void setGranted(const std::string& permission, bool granted);
    static int requestCount(const std::string& permission);
    // Every permission granted again and every count at 0.
    static void reset();
};

}  // namespace qelt
