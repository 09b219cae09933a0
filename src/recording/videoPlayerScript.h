#pragma once
// Plays the video chosen in the scene into a picture widget, with its sound through a separate
// audio source, as soon as the component starts.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class AudioSource;
class RawImage;
class VideoPlayer;

class videoPlayerScript : public Component {
  public:
    Ref<RawImage> rawImage;
    Ref<VideoPlayer> videoPlayer;
    Ref<AudioSource> Audio;

    void onStart() override;
    Routine playvideo();
};

}  // namespace qelt
