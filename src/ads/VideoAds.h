#pragma once
// Network B rewarded videos, for a scene control (no operation of the app calls it). No reward of any
// kind is granted. One instance, surviving scene loads.
#include <string>

#include "platform/adsdk/AdSettings.h"
#include "platform/adsdk/Advertisement.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class VideoAds : public Component, public AdsListener {
  public:
    static Ref<VideoAds> _instance;
    static Ref<VideoAds> Instance() { return _instance; }

    std::string gameId = AdSettings::accounts().networkBRewardedGameId;
    std::string VideoPlacementID = "rewardedVideo";
    bool testMode = true;

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    void ShowRewardedVideo();

    void OnAdsReady(const std::string&) override {}
    void OnAdsError(const std::string&) override {}
    void OnAdsDidStart(const std::string&) override {}
    void OnAdsDidFinish(const std::string& placementId, ShowResult result) override;
};

}  // namespace qelt
