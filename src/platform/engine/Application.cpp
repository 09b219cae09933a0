/*
 * Answers for paths, names and addresses from one process-wide state, and hands web addresses to
 * the desktop. configure replaces the settings as a whole and empties the list of opened
 * addresses; the other calls build their answers from the current settings. The mutex guards that
 * list where openUrl adds to it and openedUrls copies it.
 */
#include "platform/engine/Application.h"

#include <glib.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/engine/Log.h"

extern char** environ;

namespace qelt {
namespace {
struct AppState {
    ApplicationSettings settings;
    std::vector<std::string> opened;
    std::mutex mutex;
};
// The first call fills in the home folder, so paths work before configure. homeFolder must not
// call app(), whose static is still being initialised at that point.
AppState& app() {
    static AppState s;
    static bool initialised = [] {
        s.settings.storageRoot = Application::homeFolder();
        return true;
    }();
    (void)initialised;
    return s;
}
}  // namespace

std::string Application::homeFolder() {
    // A relative or empty $HOME would put the app's folders wherever it was started from.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* account = ::getpwuid(::getuid());
        account && account->pw_dir && account->pw_dir[0] == '/')
        return account->pw_dir;
    return "/tmp";
}

// This also replaces the home folder set on first use, so the caller must fill in storageRoot: if
// empty, persistentDataPath starts at "/Android".
void Application::configure(const ApplicationSettings& settings) {
    app().settings = settings;
    app().opened.clear();
}
const ApplicationSettings& Application::settings() {
    return app().settings;
}

std::string Application::persistentDataPath() {
    return app().settings.storageRoot + "/Android/data/" + app().settings.identifier + "/files";
}
std::string Application::externalStorageDirectory() {
    return app().settings.storageRoot;
}
std::string Application::dataPath() {
    return app().settings.dataPath.empty() ? QELT_ASSETS_DIR : app().settings.dataPath;
}
NetworkReachability Application::internetReachability() {
    return app().settings.internetReachability;
}
std::string Application::productName() {
    return app().settings.productName;
}
std::string Application::identifier() {
    return app().settings.identifier;
}

std::string Application::storePageUrl() {
    return app().settings.storeHost + "/store/apps/details?id=" + app().settings.identifier;
}

std::string Application::privacyPolicyUrl() {
    const std::string& setting = app().settings.privacyPolicyUrl;
    if (g_uri_peek_scheme(setting.c_str())) return setting;
    // g_filename_to_uri takes only absolute paths. A setting that is itself absolute replaces the
    // assets folder in this join.
    const std::filesystem::path page = std::filesystem::absolute(dataPath()) / setting;
    std::error_code ec;
    // With an error code, an unreadable path gives false instead of an exception.
    if (!std::filesystem::is_regular_file(page, ec)) {
        Log::warning("privacy page is missing: " + page.string());
        return {};
    }
    // GLib escapes the path (spaces, "#", "%", non-ASCII) so the browser finds the file.
    char* uri = g_filename_to_uri(page.lexically_normal().c_str(), nullptr, nullptr);
    if (!uri) {
        Log::warning("privacy page has no file address: " + page.string());
        return {};
    }
    std::string url = uri;
    g_free(uri);
    return url;
}

void Application::openUrl(const std::string& url) {
    {
        // Recorded before the openUrls check, so tests can see addresses that were not opened.
        std::lock_guard lock(app().mutex);
        app().opened.push_back(url);
    }
    Log::info("open " + url);
    if (!app().settings.openUrls) return;
    // The address is one argument of xdg-open, never seen by a shell.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // A nonzero result means the program could not be started; how xdg-open itself ends is not
    // looked at.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        Log::warning("cannot open web address: xdg-open is not available: " + url);
        return;
    }
    // Reap it in the background so no zombie is left; xdg-open returns quickly.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

std::vector<std::string> Application::openedUrls() {
    // Returns a copy made under the lock, so the caller can walk it while other threads add
    // addresses.
    std::lock_guard lock(app().mutex);
    return app().opened;
}

}  // namespace qelt
