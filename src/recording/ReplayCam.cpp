#include "recording/ReplayCam.h"

#include <algorithm>

#include "ads/AdManagerInt.h"
#include "music/SongNotice.h"
#include "platform/android/JavaBridge.h"
#include "platform/android/JavaObject.h"
#include "platform/android/Permissions.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Microphone.h"
#include "platform/engine/Application.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/FileAddress.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/media/AudioCapture.h"
#include "platform/media/CameraCapture.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "recording/RecordingOutput.h"
#include "recording/RenderScripts.h"
#include "shell/ButtonController.h"
#include "shell/Main_panel.h"
#include "shell/Notice.h"
#include "shell/StorageLocations.h"
#include "shell/Uimanager.h"
#include "shell/VideoEditor.h"

namespace qelt {

Ref<ReplayCam> ReplayCam::Instance;
std::string ReplayCam::Path1;

QELT_COMPONENT(ReplayCam, t) {
    t.field("ChangeGraph", &ReplayCam::ChangeGraph);
    t.field("Sizepanal", &ReplayCam::Sizepanal);
    t.field("Loading", &ReplayCam::Loading);
    t.field("Loader", &ReplayCam::Loader);
    t.field("Campos", &ReplayCam::Campos);
    t.field("Cam", &ReplayCam::Cam);
    t.field("songNotice", &ReplayCam::songNotice);
    t.field("saveNotice", &ReplayCam::saveNotice);
    t.field("videoWidth", &ReplayCam::videoWidth);
    t.field("videoHeight", &ReplayCam::videoHeight);
    t.field("recordMicrophone", &ReplayCam::recordMicrophone);
    t.field("recodchek", &ReplayCam::recodchek);
    t.field("outputVideoPath", &ReplayCam::outputVideoPath);
    t.field("isrecordingStart", &ReplayCam::isrecordingStart);
    t.op("Init", &ReplayCam::Init);
    t.op("saveBtn", &ReplayCam::saveBtn);
    t.op("SaveCloseBtn", &ReplayCam::SaveCloseBtn);
    t.op("normal360", &ReplayCam::normal360);
    t.op("Hdnormal480", &ReplayCam::Hdnormal480);
    t.op("FullHD720", &ReplayCam::FullHD720);
    t.op("StartRecording", &ReplayCam::StartRecording);
    t.op("StopRecording", &ReplayCam::StopRecording);
    t.op("CamposEnd", &ReplayCam::CamposEnd);
    t.op("OnReplay", &ReplayCam::OnReplay);
}

ReplayCam::~ReplayCam() = default;

void ReplayCam::onCreate() {
    Instance = this;
    Instance.setFieldName("ReplayCam.Instance");
    videoHeight = Screen::height();
    videoWidth = Screen::width();
    Init();
}

void ReplayCam::Init() {
    if (!Permissions::hasUserAuthorizedPermission(Permissions::kReadExternalStorage) &&
        !Permissions::hasUserAuthorizedPermission(Permissions::kWriteExternalStorage)) {
        Permissions::requestUserPermission(Permissions::kReadExternalStorage);
        Permissions::requestUserPermission(Permissions::kWriteExternalStorage);
    }
    JavaObject storage(JavaObject::callStatic("android/os/Environment", "getExternalStorageDirectory"));
    Path1 = storage.call("getPath").text;
    const std::string product = Application::productName();
    JavaObject folder("java/io/File", {JavaValue::of(Path1 + "/" + product)});
    if (folder.call("exists").boolean || folder.call("mkdir").boolean)
        Path1 += "/" + product + "/";
    else
        Path1 += "/";
    const std::string root = storageRoot();
    Log::info("storage root: " + root);
    outputVideoPath = root + "/Corvatel_qelt/";
}

void ReplayCam::onStart() {
    startRoutine("firstFrame", firstFrame());
}

Routine ReplayCam::firstFrame() {
    Sizepanal->setActive(false);
    auto* own = node().addComponent<AudioSource>();
    own->playOnAwake = false;
    own->setLoop(false);
    own->setMute(false);
    own->bypassEffects = false;
    own->bypassListenerEffects = false;
    microphoneSource = own;
    // Nothing here starts the microphone, so in normal use this wait never ends.
    Until capturing([] { return Microphone::capturePosition() > 0; });
    co_await capturing;
    microphoneSource->play();
    microphoneSource = ButtonController::Instance->music.get();
}

void ReplayCam::saveBtn() {
    rereadReplacedSong();
    // A song that cannot be read would record no video; the user is told why and stays in the editor.
    if (const auto broken = brokenSong()) return keepEditing(*broken);
    const auto& song = Uimanager::Instance->DownloadedClip;
    isrecordingStart = true;
    Sizepanal->setActive(true);
    // Setting a clip stops the player; after a first recording this source is the song's player, and
    // stopping the song the user is listening to would disarm the flow at the next frame. With no song
    // picked yet the editor's own song is the one to record, not silence.
    if (song && microphoneSource->getClip() != song) microphoneSource->setClip(song);
}

void ReplayCam::SaveCloseBtn() {
    Sizepanal->setActive(false);
}

void ReplayCam::normal360() {
    chooseSize(360, 640);
}
void ReplayCam::Hdnormal480() {
    chooseSize(480, 854);
}
void ReplayCam::FullHD720() {
    chooseSize(720, 1280);
}

void ReplayCam::chooseSize(int width, int height) {
    // A song still being read when save was pressed may have failed since.
    if (const auto broken = brokenSong()) return keepEditing(*broken);
    videoWidth = width;
    videoHeight = height;
    // A size always starts a watched recording, whatever disarmed the flow since the save (a song end,
    // the time limit, a failed recording): the per-frame check puts the picture in the camera's view
    // and ends the recording with the song.
    isrecordingStart = true;
    Sizepanal->setActive(false);
    Loading->node().setActive(true);
    Loader->setActive(true);
    ButtonController::Instance->AudioPlayBtn();
    Campos->transform().setWorldPosition({0, 14.7f, -10});
    Cam->fieldOfView = 42.1f;
    framePicture();
    StartRecording();
}

void ReplayCam::framePicture() {
    // That framing is the picture camera's: it sees the whole picture when the picture spans the
    // view's height (a screen as wide as 9:16 or wider). On a narrower screen the picture fills only
    // part of that height, so the camera moves towards it until the picture fills the video's height.
    const float filled = ChangeGraph->layoutArea().height / float(std::max(1, Screen::height()));
    const Vec3 closer =
        Cam->node().transform().worldRotation().rotate(Vec3{0, 0, (1 - filled) * ChangeGraph->planeDistance});
    Transform& t = Campos->transform();
    t.setWorldPosition(t.worldPosition() + closer);
}

void ReplayCam::StartRecording() {
    if (recordingLive()) {
        // Only a second start within one recording gets here; that recording ends as it is.
        cameraInput.reset();
        audioInput.reset();
        videoRecorder->finish();
    }
    const uint64_t serial = ++recording_;
    startRoutine("endvideo", endvideo(serial));
    Log::info("ending caaled");
    microphoneSource = Uimanager::Instance->MainAudioSource.get();
    microphoneSource->play();
    ButtonController::Instance->AudioPlayBtn();
    int sampleRate = 0, channels = 0;
    if (recordMicrophone) {
        sampleRate = AudioEngine::instance().sampleRate();
        channels = AudioEngine::instance().speakerMode();
    }
    recordingClock = RecordingOutput::createClock();
    Ref<ReplayCam> self(this);
    videoRecorder = RecordingOutput::createRecorder(
        videoWidth, videoHeight, kFrameRate, sampleRate, channels,
        [self, serial](const Mp4Recorder::Result& r) {
            if (ReplayCam* rc = self.get()) rc->onRecorderDone(serial, r);
        },
        kVideoBitRate, kKeyFrameInterval, kTimeLimit);
    stopped_ = false;
    cameraInput =
        std::make_unique<CameraCapture>(videoRecorder, recordingClock, std::vector<Camera*>{Camera::main()});
    if (recordMicrophone) {
        audioInput = std::make_unique<AudioCapture>(videoRecorder, recordingClock, *microphoneSource, false);
        microphoneSource->setMute(false);
    } else {
        audioInput.reset();
    }
}

void ReplayCam::onLateFrame() {
    if (recordingLive() && videoRecorder->failed()) {
        // A recorder that cannot write ends its recording now, so the app does not wait in the
        // editor for a song end or the time limit with nothing being saved.
        Log::error("recording stopped: the video cannot be written; back to the home panel");
        stopSteps();
    }
    // Before the song-end check: a song that failed after the save has stopped the player too.
    if (isrecordingStart || recordingLive())
        if (const auto broken = brokenSong()) return keepEditing(*broken);
    if (!isrecordingStart) return;
    if (!ButtonController::Instance->AudioChek && recodchek) {
        recodchek = false;
        StopRecording();
    }
    ChangeGraph->setRenderMode(recodchek ? RenderMode::WorldSpace : RenderMode::ScreenSpaceCamera);
}

void ReplayCam::StopRecording() {
    // A stop that finds no live recorder changes nothing on screen, so no ad follows it.
    if (stopSteps()) AdManagerInt::Instance()->ShowInterstitial();
}

bool ReplayCam::stopSteps() {
    isrecordingStart = false;
    if (!recordingLive()) return false;
    stopped_ = true;
    audioInput.reset();
    cameraInput.reset();
    RecordingOutput::finish(*videoRecorder);
    // The song's player stays audible: muted, it would play silently and every bar would read zero.
    CamposEnd();
    Uimanager& ui = *Uimanager::Instance;
    ui.MainImage->sprite = ui.defaultSprite;
    // A pick shows the photo in the theme pictures too; they go back to the default with it.
    for (auto& image : ButtonController::Instance->themeImage) image->sprite = ui.defaultSprite;
    ui.MainAudioSource->setClip(ui.DefaultClip);
    ui.main_Panel->node().setActive(true);
    ui.videoEditor->node().setActive(false);
    return true;
}

std::shared_ptr<AudioClip> ReplayCam::brokenSong() const {
    const Uimanager& ui = *Uimanager::Instance;
    for (const std::shared_ptr<AudioClip>& song : {ui.DownloadedClip, ui.MainAudioSource->getClip()})
        if (song && song->failed()) return song;
    return nullptr;
}

void ReplayCam::rereadReplacedSong() {
    // What the app holds of the song (its start, or all of a short one) came from the old file; the
    // take is of the file the user put there.
    std::shared_ptr<AudioClip>& picked = Uimanager::Instance->DownloadedClip;
    if (!picked || !picked->fileReplaced()) return;
    Log::info("the song's file was replaced since it was read; reading it again: " + picked->path());
    picked = AudioClip::openStreamed(picked->path());
}

void ReplayCam::keepEditing(const AudioClip& song) {
    isrecordingStart = false;
    recodchek = false;
    Sizepanal->setActive(false);
    if (recordingLive()) {
        stopped_ = true;
        droppedForSong_ = recording_;
        audioInput.reset();
        cameraInput.reset();
        videoRecorder->abandon("the song cannot be played: " + song.error());
        CamposEnd();
        ChangeGraph->setRenderMode(RenderMode::ScreenSpaceCamera);
    }
    if (SongNotice* notice = songNotice.get()) notice->Say(song);
}

Routine ReplayCam::endvideo(uint64_t recording) {
    co_await Seconds(kTimeLimit);
    // Each limit ends only the recording it was started for; a newer one runs its full length.
    if (recording != recording_ && recordingLive()) co_return;
    stopSteps();
}

void ReplayCam::CamposEnd() {
    Loader->setActive(false);
    Campos->transform().setWorldPosition({0, 1, -10});
    Cam->fieldOfView = 60;
}

void ReplayCam::onRecorderDone(uint64_t recording, const Mp4Recorder::Result& result) {
    ++completedRecordings;
    lastResult = result;
    if (!result.ok) {
        Log::error("no video was saved for recording " + std::to_string(recording) + ": " + result.error);
        // The home panel comes back after a recording that failed as after one that worked.
        if (Notice* notice = saveNotice.get(); notice && recording != droppedForSong_)
            notice->Say("No video was saved: " + result.error);
        return;
    }
    OnReplay(result.path);
}

void ReplayCam::OnReplay(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    JavaObject from("java/io/File", {JavaValue::of(path)});
    JavaObject to("java/io/File", {JavaValue::of(outputVideoPath + name)});
    from.call("renameTo", {to.value()});
    startRoutine("playbackVideo", playbackVideo("file://" + outputVideoPath + name));
}

Routine ReplayCam::playbackVideo(std::string path) {
    Log::info("Video=" + path);
    Log::info("Video1=" + Path1);
    {
        JavaObject activity(JavaObject::getStatic(JavaBridge::kPlayerClass, "currentActivity"));
        JavaValue context = activity.call("getApplicationContext");
        // The scanner indexes a plain path; a "file://" address would index nothing.
        const std::string plain = pathInFileAddress(path).value_or(path);
        JavaObject::callStatic(
            JavaBridge::kScannerClass, "scanFile",
            {context, JavaValue::of(std::vector<std::string>{plain}), JavaValue::null(), JavaValue::null()});
    }
    co_await NextFrame();
    RenderScripts::Instance->RenderVideo(path);
}

void ReplayCam::onDestroy() {
    if (AudioSource* s = microphoneSource.get()) s->stop();
    Microphone::end();
}

}  // namespace qelt
