/*
 * Connects the main scene's controls to panels, music, pictures and captions through one shared
 * instance, which other screens also use to reach each other. onCreate publishes that instance,
 * onEnable readies the app folder and onStart begins the permission polling. From then on the
 * registered operations drive it: a song path ends as the clip of MainAudioSource, a gallery pick
 * goes through OnImagePicked to MainImage and the theme pictures, and typed text lands on the
 * caption label.
 */
#include "shell/Uimanager.h"

#include <filesystem>

#include "ads/AdManagerInt.h"
#include "music/Music_panel.h"
#include "platform/android/Permissions.h"
#include "platform/audio/AudioFields.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MediaRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FileBytes.h"
#include "platform/engine/Log.h"
#include "platform/gallery/GalleryPicker.h"
#include "platform/media/FullScreenMovie.h"
#include "platform/media/Mp4Recorder.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFields.h"
#include "shell/ButtonController.h"
#include "shell/Main_panel.h"
#include "shell/StorageLocations.h"
#include "shell/VideoEditor.h"
#include "videos/Videolist_panel.h"

namespace qelt {

Ref<Uimanager> Uimanager::Instance;

QELT_COMPONENT(Uimanager, t) {
    t.field("popup_edittxt", &Uimanager::popup_edittxt);
    t.field("Edittext_IF", &Uimanager::Edittext_IF);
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
    t.op("OnGalleryBnt_click", &Uimanager::OnGalleryBnt_click);
    t.op("OnTextBtn_click", &Uimanager::OnTextBtn_click);
    t.op("ONDoneBtn_click", &Uimanager::ONDoneBtn_click);
    t.op("PlayVideo", &Uimanager::PlayVideo);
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
    // Creation is tried only when the folder is missing, and makes missing parents too. The error
    // code keeps a failure from throwing inside the call, so the message below can name the
    // folder.
    if (!fs::is_directory(folder)) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        // Stops the step here: no "DONE" and the path keeps its previous value.
        if (ec) throw std::runtime_error("cannot create the app folder " + folder + ": " + ec.message());
        Log::info("DONE");
    }
    VideoStoragePath = folder;
    for (const std::string& path : Mp4Recorder::removeAbandonedFiles(folder))
        Log::info("removed an unfinished recording left by a stopped run: " + path);
}

void Uimanager::onStart() {
    callRepeating("permission", 0, 5);
}

// Requests at most one permission per call, reading before writing. If neither is held, the call
// at 0 s asks for reading; with that granted, the call at 5 s asks for writing; with that granted
// too, the call at 10 s ends the polling.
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
    const std::string url = Application::privacyPolicyUrl();
    if (!url.empty()) Application::openUrl(url);
}

void Uimanager::OnMusic_btn() {
    music_Panel->node().setActive(true);
}

// Url is taken by value because the coroutine still needs its own copy after the caller has
// returned. The song panel closes last, so it stays up while the song loads.
Routine Uimanager::LoadSong(std::string Url) {
    auto request = MediaRequest::audioClip("file:///" + Url, AudioType::MPEG, false);
    request->send();
    auto loaded = request->completion();
    co_await loaded;
    MainAudioSource->setClip(request->clip());
    // Read back from the player, so this field matches what the player now holds.
    DownloadedClip = MainAudioSource->getClip();
    music_Panel->node().setActive(false);
}

void Uimanager::OnGalleryBnt_click() {
    // The answer may come after this object is gone. The callback tests this reference and drops
    // the answer then, where a raw pointer would dangle.
    Ref<Uimanager> self(this);
    // The permission answer is not used: a picker that cannot open simply never calls back.
    GalleryPicker::GetImageFromGallery(
        [self](std::optional<std::string> path) {
            if (self) self->OnImagePicked(path);
        },
        "Select a PNG image", "image/png");
}

// No path, or a picture that cannot be loaded, returns early and leaves the current background in
// place.
void Uimanager::OnImagePicked(const std::optional<std::string>& path) {
    Log::info("Image path: " + path.value_or(""));
    if (!path) return;
    auto texture = GalleryPicker::LoadImageAtPath(*path, -1, true, true, false);
    if (!texture) {
        Log::info("Couldn't load texture from " + *path);
        return;
    }
    std::vector<uint8_t> bytes;
    if (std::string why; !readAllBytes(*path, bytes, why))
        throw std::runtime_error("cannot read picture: " + why + ": " + *path);
    // Replaces the texture's content with the file's own bytes. The width and height are read
    // after this, since the load may change them; an 800 by 600 picture then gives the rect 0, 0,
    // 800, 600.
    texture->loadImage(bytes);
    const Rect whole{0, 0, float(texture->width()), float(texture->height())};
    MainImage->sprite = Sprite::create(texture, whole, {0.5f, 0.5f}, 100);
    // Nothing else hands the editor's theme pictures a photo: without this they kept the built-in
    // background whatever the user picked.
    ButtonController::Instance->showPickedPhoto(texture);
}

void Uimanager::OnTextBtn_click() {
    popup_edittxt->setActive(true);
    AdManagerInt::Instance()->ShowInterstitial();
}

// With no label found, the typed text goes nowhere but the popup still closes. A label without a
// Text throws before the last line, so the popup stays open.
void Uimanager::ONDoneBtn_click() {
    if (Node* label = Engine::instance().find("EnterName")) {
        Text* caption = label->getComponent<Text>();
        if (!caption) throw MissingReference("the \"EnterName\" object has no Text");
        caption->text = Edittext_IF->text;
    }
    popup_edittxt->setActive(false);
}

void Uimanager::PlayVideo(const std::string& path) {
    FullScreenMovie::play(path);
}

}  // namespace qelt
