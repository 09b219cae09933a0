#include "recording/videoPlayerScript.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/RawImage.h"

namespace qelt {

QELT_COMPONENT(videoPlayerScript, t) {
    t.field("rawImage", &videoPlayerScript::rawImage);
    t.field("videoPlayer", &videoPlayerScript::videoPlayer);
    t.field("Audio", &videoPlayerScript::Audio);
    t.op("playvideo", &videoPlayerScript::playvideo);
}

void videoPlayerScript::onStart() {
    startRoutine("playvideo", playvideo());
    Log::info("Video Showw");
}

Routine videoPlayerScript::playvideo() {
    videoPlayer->prepare();
    // One wait at most; the player is started whether or not it got ready meanwhile.
    if (!videoPlayer->isPrepared()) co_await Seconds(1.0f);
    rawImage->texture = videoPlayer->texture();
    videoPlayer->play();
    Audio->play();
}

}  // namespace qelt
