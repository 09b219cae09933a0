#pragma once
// The recording controller: the editor's save control opens the size panel, a size control frames
// the recording camera and records the main camera and the song into an MP4 until the song stops
// or 15 seconds have passed; the app then goes home, and the finished file goes to the media
// scanner and the native plug-in.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/media/Mp4Recorder.h"

namespace qelt {

class AudioCapture;
class AudioSource;
class AudioClip;
class Camera;
class CameraCapture;
class Canvas;
class RecordingClock;
class Notice;
class SongNotice;

class ReplayCam : public Component {
  public:
    static Ref<ReplayCam> Instance;
    // Android's external-storage directory with the product-name folder; only logged.
    static std::string Path1;

    static constexpr float kFrameRate = 30.0f;
    static constexpr int kVideoBitRate = 5'909'760;  // 960 x 540 x 11.4
    static constexpr int kKeyFrameInterval = 3;      // seconds
    static constexpr float kTimeLimit = 15.0f;       // seconds of engine time

    Ref<Canvas> ChangeGraph;
    Ref<Node> Sizepanal;
    Ref<Canvas> Loading;
    Ref<Node> Loader;
    Ref<Node> Campos;
    Ref<Camera> Cam;
    Ref<SongNotice> songNotice;  // says why a song that cannot be read is not recorded
    Ref<Notice> saveNotice;      // on the home panel: says why a recording left no video
    int videoWidth = 720;
    int videoHeight = 1280;
    bool recordMicrophone = false;
    std::shared_ptr<Mp4Recorder> videoRecorder;
    std::shared_ptr<RecordingClock> recordingClock;
    std::unique_ptr<CameraCapture> cameraInput;
    std::unique_ptr<AudioCapture> audioInput;
    Ref<AudioSource> microphoneSource;
    bool recodchek = false;
    std::string outputVideoPath;
    bool isrecordingStart = false;

    // What hosts and tests read: completion reports received, and the last one.
    int completedRecordings = 0;
    Mp4Recorder::Result lastResult;
    // True between StartRecording and the stop that ends that recording.
    bool recordingLive() const { return videoRecorder && !stopped_; }

    ~ReplayCam() override;

    void onCreate() override;
    void onStart() override;
    // The per-frame check; late in the frame, so it reads the play flag of this frame.
    void onLateFrame() override;
    void onDestroy() override;

    void Init();
    void saveBtn();
    void SaveCloseBtn();
    void normal360();
    void Hdnormal480();
    void FullHD720();
    void StartRecording();
    void StopRecording();
    void CamposEnd();
    void OnReplay(const std::string& path);
    Routine endvideo(uint64_t recording);
    Routine playbackVideo(std::string path);

  private:
    Routine firstFrame();
    void chooseSize(int width, int height);
    // Moves the recording camera so the video holds the whole picture, whatever the screen's shape.
    void framePicture();
    // Steps 1 to 7 of the song-end stop; false when there was no live recorder.
    bool stopSteps();
    // The song to record when it cannot be played (picked, or in the player), else null.
    std::shared_ptr<AudioClip> brokenSong() const;
    // Reads the picked song again when another file now stands under its name.
    void rereadReplacedSong();
    // Ends the flow for a song that cannot be played: whatever was recorded of it is dropped, the
    // editor stays as the user left it, and the song notice says why.
    void keepEditing(const AudioClip& song);
    void onRecorderDone(uint64_t recording, const Mp4Recorder::Result& result);

    uint64_t recording_ = 0;       // serial of the current (or last) recording
    uint64_t droppedForSong_ = 0;  // the recording keepEditing dropped; its song notice said why
    bool stopped_ = true;
};

}  // namespace qelt
