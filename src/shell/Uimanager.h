#pragma once
// The main scene's UI manager: the panel registry and the shared editor objects, reached through
// Uimanager::Instance. Its enable step prepares the app folder; its start step polls the storage
// permissions every 5 seconds until both are granted.
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/Sprite.h"

namespace qelt {

class AudioSource;
class Image;
class InputField;
class Main_panel;
class Music_panel;
class VideoEditor;
class Videolist_panel;

class Uimanager : public Component {
  public:
    // The newest UI manager created; there is no duplicate test.
    static Ref<Uimanager> Instance;
    static Uimanager& instance() { return *Instance; }

    Ref<Node> popup_edittxt;      // the caption popup
    Ref<InputField> Edittext_IF;  // its text entry
    Ref<Videolist_panel> videolist_Panel;
    Ref<Main_panel> main_Panel;
    Ref<VideoEditor> videoEditor;
    std::string VideoStoragePath;
    Ref<Music_panel> music_Panel;
    Ref<AudioSource> MainAudioSource;           // the editor's music player
    std::shared_ptr<AudioClip> DefaultClip;     // what the player holds before any pick
    std::shared_ptr<AudioClip> DownloadedClip;  // the last picked song
    Ref<Image> MainImage;                       // the editor's background picture
    std::shared_ptr<Sprite> defaultSprite;      // put back into MainImage after a recording

    void onCreate() override;
    void onEnable() override;
    void onStart() override;

    void permission();
    void Rate();
    void PrivacyPolicy();
    // Shows the song list panel (its enable step scans for songs).
    void OnMusic_btn();
    // Loads the song at path `Url` into MainAudioSource once decoded, without playing it.
    Routine LoadSong(std::string Url);

    // Opens the gallery picker for one picture; its pick lands in OnImagePicked.
    void OnGalleryBnt_click();
    // The picker's answer, on the main thread: shows the picture at its full size in MainImage.
    void OnImagePicked(const std::optional<std::string>& path);
    // Shows the caption popup.
    void OnTextBtn_click();
    // Puts the popup's text on the first active "EnterName" label and hides the popup.
    void ONDoneBtn_click();
    // Plays the video at `path` in the platform's full-screen player.
    void PlayVideo(const std::string& path);
};

}  // namespace qelt
