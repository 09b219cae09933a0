#include "shell/Uimanager.h"

#include <filesystem>

#include "music/Music_panel.h"
#include "platform/android/Permissions.h"
#include "platform/audio/AudioFields.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MediaRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiFields.h"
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
    t.field("music_Panel", &Uimanager::music_Panel);
    t.field("MainAudioSource", &Uimanager::MainAudioSource);
    t.field("DefaultClip", &Uimanager::DefaultClip);
    t.field("DownloadedClip", &Uimanager::DownloadedClip);
    t.field("MainImage", &Uimanager::MainImage);
    t.field("defaultSprite", &Uimanager::defaultSprite);
    t.op("permission", &Uimanager::permission);
    t.op("Rate", &Uimanager::Rate);
    t.op("PrivacyPolicy", &Uimanager::PrivacyPolicy);
    t.op("OnMusic_btn", &Uimanager::OnMusic_btn);
    t.op("LoadSong", &Uimanager::LoadSong);
}

void Uimanager::onCreate() {
    Instance = this;
    Instance.setFieldName("Uimanager.Instance");
}

void Uimanager::onEnable() {
    const std::string dataPath = Application::persistentDataPath();
    Log::info("APPLICATIONPATH:::::::::" + dataPath);
    const std::string folder = appFolder();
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

void Uimanager::onStart() {
    callRepeating("permission", 0, 5);
}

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

void Uimanager::Rate() {
    Application::openUrl(Application::storePageUrl());
}

void Uimanager::PrivacyPolicy() {
    Application::openUrl(Application::settings().privacyPolicyUrl);
}

void Uimanager::OnMusic_btn() {
    music_Panel->node().setActive(true);
}

Routine Uimanager::LoadSong(std::string Url) {
    auto request = MediaRequest::audioClip("file:///" + Url, AudioType::MPEG, false);
    request->send();
    co_await Until([request] { return request->isDone(); });
    MainAudioSource->setClip(request->clip());
    DownloadedClip = MainAudioSource->getClip();
    music_Panel->node().setActive(false);
}

}  // namespace qelt
