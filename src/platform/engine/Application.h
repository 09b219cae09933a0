#pragma once
// The running application as the platform reports it: paths, names, and opening web addresses.
#include <string>
#include <vector>

namespace qelt {

// Whether the device can reach the internet, and how.
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct ApplicationSettings {
    std::string storageRoot;                       // the phone's external storage, here a folder
    std::string identifier = "com.corvatel.qelt";  // application id
    std::string productName = "Qelt";
    std::string storeHost = "https://play.google.com";
    // A web address opens as it is; a path without a scheme names a page among the shipped assets.
    std::string privacyPolicyUrl = "web/privacy.html";
    std::string dataPath;  // where the shipped assets are; empty: the build's own assets folder
    bool openUrls = true;  // false in tests and exports: addresses are recorded, not opened
    // The desktop reports a local network unless told it is offline (`--offline`; exports are).
    NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
};

class Application {
  public:
    static void configure(const ApplicationSettings& settings);
    static const ApplicationSettings& settings();

    // The user's home folder, the storage's default: $HOME when it is an absolute path, else (unset,
    // empty, relative) the account's home from the password database.
    static std::string homeFolder();

    // <storage root>/Android/data/<identifier>/files, as the phone reports it.
    static std::string persistentDataPath();
    // The phone's external-storage directory: here the storage folder itself.
    static std::string externalStorageDirectory();
    // Where the shipped assets are.
    static std::string dataPath();
    static std::string productName();
    static std::string identifier();
    static NetworkReachability internetReachability();
    // The store's app-details page of this app.
    static std::string storePageUrl();
    // The privacy-policy setting as an address to open: a shipped page becomes its "file://"
    // address. Empty, with a log line, when the shipped page is missing.
    static std::string privacyPolicyUrl();
    // Opens `url` in the browser (xdg-open, started without a shell). Every address is recorded.
    static void openUrl(const std::string& url);
    static std::vector<std::string> openedUrls();
};

}  // namespace qelt
