#include "shell/Uimanager.h"

#include <filesystem>

#include "platform/android/Permissions.h"
#include "platform/engine/Application.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"
#include "shell/Main_panel.h"
#include "shell/StorageLocations.h"
#include "shell/VideoEditor.h"
#include "videos/Videolist_panel.h"

namespace qelt {

Ref<Uimanager> Uimanager::Instance;

QELT_COMPONENT(Uimanager, t) {
    t.field("popup_edittxt", &Uimanager::popup_edittxt);
    t.field("videolist_Panel", &Uimanager::videolist_Panel);
    t.field("main_Panel", &Uimanager::main_Panel);
    t.field("videoEditor", &Uimanager::videoEditor);
    t.field("VideoStoragePath", &Uimanager::VideoStoragePath);
    t.op("permission", &Uimanager::permission);
    t.op("Rate", &Uimanager::Rate);
    t.op("PrivacyPolicy", &Uimanager::PrivacyPolicy);
}

void Uimanager::onCreate() {
    Instance = this;
    Instance.setFieldName("Uimanager.Instance");
}

void Uimanager::onEnable() {
    const std::string dataPath = Application::persistentDataPath();
    Log::info("APPLICATIONPATH:::::::::" + dataPath);
    const std::string folder = storageRootFrom(dataPath) + "/Corvatel_qelt";
    namespace fs = std::filesystem;
    if (!fs::is_directory(folder)) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        // Stops the step here: no "DONE" and the path keeps its previous value.
        if (ec) throw std::runtime_error("cannot create the app folder " + folder + ": " + ec.message());
        Log::info("DONE");
    }
    VideoStoragePath = folder;
}

void Uimanager::onStart() { callRepeating("permission", 0, 5); }

void Uimanager::permission() {
    if (!Permissions::hasUserAuthorizedPermission(Permissions::kReadExternalStorage)) {
        Permissions::requestUserPermission(Permissions::kReadExternalStorage);
        return;
    }
    if (Permissions::hasUserAuthorizedPermission(Permissions::kWriteExternalStorage)) {
        cancelCalls();
        return;
    }
    Permissions::requestUserPermission(Permissions::kWriteExternalStorage);
}

void Uimanager::Rate() { Application::openUrl(Application::storePageUrl()); }

void Uimanager::PrivacyPolicy() { Application::openUrl(Application::settings().privacyPolicyUrl); }

}  // namespace qelt
