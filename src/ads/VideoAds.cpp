/*
 * Shows a rewarded video on request and listens for how it ended. The component is a listener from
 * onStart to onDestroy, and a finished ad has no effect beyond a warning when it failed.
 */
#include "ads/VideoAds.h"

#include "ads/SingleInstance.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"

namespace qelt {

Ref<VideoAds> VideoAds::_instance;

QELT_COMPONENT(VideoAds, t) {
    t.field("gameId", &VideoAds::gameId);
    t.field("VideoPlacementID", &VideoAds::VideoPlacementID);
    t.field("testMode", &VideoAds::testMode);
    t.op("ShowRewardedVideo", &VideoAds::ShowRewardedVideo);
}

void VideoAds::onCreate() {
    keepFirstInstance(*this, _instance, "VideoAds.Instance");
}

void VideoAds::onStart() {
    // Added before Initialize so that events raised during initialisation can reach it.
    Advertisement::AddListener(this);
    Advertisement::Initialize(gameId, testMode);
}

void VideoAds::onDestroy() {
    // The listener is a plain pointer to this component, so it must be withdrawn before the object
    // goes.
    Advertisement::RemoveListener(this);
}

void VideoAds::ShowRewardedVideo() {
    if (Advertisement::IsReady(VideoPlacementID))
        Advertisement::Show(VideoPlacementID);
    else
        Log::info("Rewarded video is not ready at the moment! Please try again later!");
}

void VideoAds::OnAdsDidFinish(const std::string&, ShowResult result) {
    if (result == ShowResult::Failed) Log::warning("The ad did not finish due to an error.");
}

}  // namespace qelt
