#pragma once
// Plays a video file into a texture that a picture widget shows, frame by frame in engine time.
//   { "type": "VideoPlayer", "url": "/path/video.mp4", "isLooping": false, "audioOutput": "#snd:AudioSource"
//   }
// prepare() opens the file; once prepared, texture() holds the current frame and, with an
// audioOutput, that source holds the video's sound track as its clip (its owner plays it).
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class AudioSource;
class Texture;
class VideoDecoder;

class VideoPlayer : public Component {
  public:
    std::string url;  // a file path, or a "file://" address
    bool isLooping = false;
    Ref<AudioSource> audioOutput;

    ~VideoPlayer() override;

    // Opens the video; a file that cannot be read leaves it unprepared, with one log line.
    void prepare();
    bool isPrepared() const;
    // Why the last prepare() failed ("not a video file"); empty once prepared.
    const std::string& error() const { return error_; }
    // The current frame (the video's size once prepared; 1 x 1 before).
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Starts from the current time (preparing first if needed).
    void play();
    void pause();
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the video.
    double time() const { return time_; }
    // Moves to `seconds` (kept within the video) and shows that frame, playing or not.
    void seek(double seconds);
    double length() const;

    void onCreate() override;
    void onFrame() override;
    void onDisable() override;

  private:
    void showFrame();
    std::unique_ptr<VideoDecoder> decoder_;
    std::shared_ptr<Texture> texture_;
    bool playing_ = false;
    double time_ = 0;
    std::string error_;
};

}  // namespace qelt
