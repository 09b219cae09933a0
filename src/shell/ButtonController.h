#pragma once
// The editor controller: keeps the screen awake, shows the play button while the music is not
// playing, starts the music, switches the effect category panels, presets the two sliders, loads a
// picture file into the editor and theme pictures, cycles the overlay picture, opens the store page
// and loads a picked song (MusicGet). Reached through ButtonController::Instance.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace qelt {

class AudioSource;
class Image;
class Slider;

class ButtonController : public Component {
  public:
    // The newest editor controller created (the last one wins).
    static Ref<ButtonController> Instance;

    Ref<AudioSource> music;  // the same player as Uimanager.MainAudioSource
    Ref<Image> myImage;
    Ref<Slider> Beat;
    Ref<Slider> Speed;
    std::vector<Ref<Image>> themeImage;
    std::shared_ptr<Texture> thisTexture;
    Ref<Node> EffectListPanal;
    Ref<Node> GenrealEffectPanal;
    Ref<Node> SmokeEffectPanal;
    Ref<Node> LoveEffectPanal;
    Ref<Node> GodEffectPanal;
    Ref<Node> BabyEffectPanal;
    Ref<Node> HappyBirthDay;
    Ref<Node> Neon;
    Ref<Node> festival;
    Ref<Image> layer;
    std::vector<std::shared_ptr<Sprite>> Overly;
    int spriteindex = 0;
    Ref<Node> PlayBtn;
    bool AudioChek = false;  // true while `music` plays; read by the recording controller

    void onCreate() override;
    void onStart() override;
    void onFrame() override;

    // Restarts the music from its beginning.
    void AudioPlayBtn();
    void Beatbtn();
    void Speedbtn();
    void GenrealBtn();
    void SmokeBtn();
    void LoveBtn();
    void GodBtn();
    void BabyBtn();
    void BirthdayBtn();
    void neonBtn();
    void festivalBtn();
    void Effectback();
    // `value`: the full path of a PNG or JPEG file.
    void Gellary(const std::string& value);
    // A picked photo in every theme picture, each a centred cut in that picture's own shape, so it
    // frames the effects and the filter previews without being stretched.
    void showPickedPhoto(const std::shared_ptr<Texture>& photo);
    void Ouverlay();
    void RateApp();
    // `str`: the full path of a song; streams it into `music`, plays it and hides the song list.
    void MusicGet(const std::string& str);

  private:
    // Shows `shown` and hides the other eight category panels.
    void showOnly(const Ref<Node>& shown);
};

}  // namespace qelt
