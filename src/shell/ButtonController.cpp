/*
 * Runs the editor's controls for song playback, effect panels, sliders, pictures and overlays.
 * Each frame onFrame polls the player and copies its state into AudioChek and the play button.
 * ReplayCam reads AudioChek later in the frame together with recodchek, which AudioPlayBtn sets,
 * and ends a watched recording once the music has stopped. Gellary and showPickedPhoto both leave
 * their texture in Global::CurrantTexture and build one sprite per theme picture from it. MusicGet
 * hands the same clip object to the player and to Uimanager, where the recording flow looks for
 * the song.
 */
#include "shell/ButtonController.h"

#include "music/Music_panel.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MediaRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/FileBytes.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiFields.h"
#include "recording/ReplayCam.h"
#include "shell/Global.h"
#include "shell/Uimanager.h"

namespace qelt {

Ref<ButtonController> ButtonController::Instance;

QELT_COMPONENT(ButtonController, t) {
    t.field("music", &ButtonController::music);
    t.field("myImage", &ButtonController::myImage);
    t.field("Beat", &ButtonController::Beat);
    t.field("Speed", &ButtonController::Speed);
    t.field("themeImage", &ButtonController::themeImage);
    t.field("thisTexture", &ButtonController::thisTexture);
    t.field("EffectListPanal", &ButtonController::EffectListPanal);
    t.field("GenrealEffectPanal", &ButtonController::GenrealEffectPanal);
    t.field("SmokeEffectPanal", &ButtonController::SmokeEffectPanal);
    t.field("LoveEffectPanal", &ButtonController::LoveEffectPanal);
    t.field("GodEffectPanal", &ButtonController::GodEffectPanal);
    t.field("BabyEffectPanal", &ButtonController::BabyEffectPanal);
    t.field("HappyBirthDay", &ButtonController::HappyBirthDay);
    t.field("Neon", &ButtonController::Neon);
    t.field("festival", &ButtonController::festival);
    t.field("layer", &ButtonController::layer);
    t.field("Overly", &ButtonController::Overly);
    t.field("spriteindex", &ButtonController::spriteindex);
    t.field("PlayBtn", &ButtonController::PlayBtn);
    t.field("AudioChek", &ButtonController::AudioChek);
    t.op("AudioPlayBtn", &ButtonController::AudioPlayBtn);
    t.op("Beatbtn", &ButtonController::Beatbtn);
    t.op("Speedbtn", &ButtonController::Speedbtn);
    t.op("GenrealBtn", &ButtonController::GenrealBtn);
    t.op("SmokeBtn", &ButtonController::SmokeBtn);
    t.op("LoveBtn", &ButtonController::LoveBtn);
    t.op("GodBtn", &ButtonController::GodBtn);
    t.op("BabyBtn", &ButtonController::BabyBtn);
    t.op("BirthdayBtn", &ButtonController::BirthdayBtn);
    t.op("neonBtn", &ButtonController::neonBtn);
    t.op("festivalBtn", &ButtonController::festivalBtn);
    t.op("Effectback", &ButtonController::Effectback);
    t.op("Gellary", &ButtonController::Gellary);
    t.op("Ouverlay", &ButtonController::Ouverlay);
    t.op("RateApp", &ButtonController::RateApp);
    t.op("MusicGet", &ButtonController::MusicGet);
}

void ButtonController::onCreate() {
    Instance = this;
    Instance.setFieldName("ButtonController.Instance");
}

void ButtonController::onStart() {
    Screen::setSleepTimeout(Screen::kNeverSleep);
}

void ButtonController::onFrame() {
    // The player itself is the source of truth: whatever AudioPlayBtn wrote to AudioChek lasts
    // only until this poll, so a song that did not start reads as stopped from the next frame on.
    if (music->isPlaying()) {
        AudioChek = true;
        PlayBtn->setActive(false);
    } else {
        AudioChek = false;
        PlayBtn->setActive(true);
    }
}

void ButtonController::AudioPlayBtn() {
    // While set, a running recording ends when the music stops.
    ReplayCam::Instance->recodchek = true;
    // Set at once instead of waiting for onFrame. With recodchek already true, a stale false here
    // would let ReplayCam's late-frame check end a recording in the frame that starts it.
    AudioChek = true;
    Log::info("Play Enter");
    music->play();
    // The player may hold no clip; the log then gets an empty name instead of a null access.
    const auto& clip = music->getClip();
    Log::info("Clip::" + (clip ? clip->name() : std::string()));
}

void ButtonController::Beatbtn() {
    Beat->setValue(0.54f);
}

void ButtonController::Speedbtn() {
    Speed->setValue(0.71f);
}

// The match is by address, not by node, so the argument must be one of the nine members listed
// below. A copy of such a Ref would match none of them and hide all nine.
void ButtonController::showOnly(const Ref<Node>& shown) {
    // Every panel is set, in this order, so a missing one ends the switch at that panel.
    for (const Ref<Node>* panel : {&GenrealEffectPanal, &EffectListPanal, &SmokeEffectPanal, &LoveEffectPanal,
                                   &GodEffectPanal, &BabyEffectPanal, &HappyBirthDay, &Neon, &festival})
        (*panel)->setActive(panel == &shown);
}

void ButtonController::GenrealBtn() {
    showOnly(GenrealEffectPanal);
}
void ButtonController::SmokeBtn() {
    showOnly(SmokeEffectPanal);
}
void ButtonController::LoveBtn() {
    showOnly(LoveEffectPanal);
}
void ButtonController::GodBtn() {
    showOnly(GodEffectPanal);
}
void ButtonController::BabyBtn() {
    showOnly(BabyEffectPanal);
}
void ButtonController::BirthdayBtn() {
    showOnly(HappyBirthDay);
}
void ButtonController::neonBtn() {
    showOnly(Neon);
}
void ButtonController::festivalBtn() {
    showOnly(festival);
}
// The category list is itself one of the switched panels, so going back is just another switch
// that hides the open category.
void ButtonController::Effectback() {
    showOnly(EffectListPanal);
}

void ButtonController::Gellary(const std::string& value) {
    thisTexture = Texture::create(100, 100);
    std::vector<uint8_t> bytes;
    // A failed read leaves by exception before any sprite or Global::CurrantTexture changes; only
    // thisTexture has been replaced by then.
    if (std::string why; !readAllBytes(value, bytes, why))
        throw std::runtime_error("cannot read picture: " + why + ": " + value);
    thisTexture->loadImage(bytes);
    // Measured after loadImage, so the sprite covers the texture at its size after loading and not
    // the 100 by 100 it was created with.
    const Rect whole{0, 0, float(thisTexture->width()), float(thisTexture->height())};
    myImage->sprite = Sprite::create(thisTexture, whole);
    Global::CurrantTexture = thisTexture;
    for (auto& image : themeImage) {
        const Rect all{0, 0, float(Global::CurrantTexture->width()), float(Global::CurrantTexture->height())};
        image->sprite = Sprite::create(Global::CurrantTexture, all, {0.5f, 0.5f}, 100);
    }
}

// Needs a non-null photo. The theme pictures share this one texture and differ only in the cut;
// myImage and thisTexture are left alone.
void ButtonController::showPickedPhoto(const std::shared_ptr<Texture>& photo) {
    Global::CurrantTexture = photo;
    const float w = float(photo->width()), h = float(photo->height());
    for (auto& image : themeImage) {
        const Rect box = image->node().rect()->rect();
        Rect cut{0, 0, w, h};
        // A box without area has no usable shape and would divide by zero, so its picture keeps
        // the whole photo.
        if (box.width > 0 && box.height > 0) {
            const float shape = box.width / box.height;
            // A photo wider than the box loses its sides, otherwise top and bottom. For example,
            // 4000 x 3000 in a square box gives a cut 3000 wide with x = 500, while 1080 x 1920 in
            // a 200 x 100 box gives a cut 540 high with y = 690.
            if (w / h > shape)
                cut.width = h * shape;
            else
                cut.height = w / shape;
            cut.x = (w - cut.width) / 2;
            cut.y = (h - cut.height) / 2;
        }
        image->sprite = Sprite::create(photo, cut, {0.5f, 0.5f}, 100);
    }
}

void ButtonController::Ouverlay() {
    // An empty list would make the modulo below divide by zero.
    if (Overly.empty()) {
        Log::info("Ouverlay: no overlay pictures to cycle");
        return;
    }
    const int count = int(Overly.size());
    // The second modulo keeps the index in range even if the registered field was set to a
    // negative number. With four overlays, 3 wraps to 0, and -6 gives -5 % 4 = -1, then 3.
    spriteindex = ((spriteindex + 1) % count + count) % count;
    layer->sprite = Overly[size_t(spriteindex)];
}

void ButtonController::RateApp() {
    Application::openUrl(Application::storePageUrl());
}

void ButtonController::MusicGet(const std::string& str) {
    auto www = MediaRequest::audioClip("file://" + str, AudioType::MPEG, true);
    // Setting a clip stops the player, so play() has to come after this.
    music->setClip(www->clip());
    // Taken back from the player so that both hold the same object: ReplayCam::saveBtn compares
    // the two and leaves the playing song undisturbed when they match.
    Uimanager::instance().DownloadedClip = music->getClip();
    music->play();
    Log::info("Path: WWW =" + www->toString());
    Log::info("Path: STR =" + str);
    Log::info("Path: Enter");
    Log::info(std::string("Loop:= ") + (music->loop ? "True" : "False"));
    Uimanager::instance().music_Panel->node().setActive(false);
}

}  // namespace qelt
