#pragma once
// The full-screen movie player's panel (see FullScreenMovie): the frame fitted into the screen with
// its aspect kept, a play/pause control, a seek bar that follows the video and moves it when dragged,
// "elapsed / total" time, and close (or the back key).
//   { "type": "MoviePlayerPanel", "video": "#v:VideoPlayer", "frame": "#frame:RawImage",
//     "sound": "#v:AudioSource", "seekBar": "#seek:Slider", "timeText": "#time:Text",
//     "playLabel": "#playLabel:Text", "message": "#message:Text" }
// A video that cannot be opened says so in `message`, over the black, until the player is closed.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/BackKey.h"

namespace qelt {

class AudioSource;
class RawImage;
class Slider;
class Text;
class VideoPlayer;

class MoviePlayerPanel : public BackKeyHandler {
  public:
    Ref<VideoPlayer> video;
    Ref<RawImage> frame;
    Ref<AudioSource> sound;
    Ref<Slider> seekBar;
    Ref<Text> timeText;
    Ref<Text> playLabel;
    Ref<Text> message;  // hidden unless the video cannot be opened

    // Opens `path` and plays it from the start.
    void open(const std::string& path);
    // The play/pause control.
    void PlayPause();
    // The seek bar's drag: `value` is the new position, 0..1 of the length, as text.
    void Seek(const std::string& value);
    void Close();
    bool isPlaying() const;
    // Seconds into the video.
    double time() const;

    void onLateFrame() override;

  private:
    // The back key closes it too, as it does the phone's own player.
    void onBack() override;
    void seekTo(double seconds);
    void refresh();
};

// "m:ss" of whole seconds (rounded down).
std::string movieClock(double seconds);

}  // namespace qelt
