#pragma once
// Network B interstitials: the fallback of AdManagerInt. One instance, surviving scene loads.
#include <string>

#include "platform/adsdk/AdSettings.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class IntAds : public Component {
  public:
    static Ref<IntAds> _instance;
    static Ref<IntAds> Instance() { return _instance; }

    std::string gameId = AdSettings::accounts().networkBInterstitialGameId;
    std::string IntPlacementID = "video";
    bool testMode = true;

    void onCreate() override;
    void onStart() override;
    void ShowInterstitialAd();
};

}  // namespace qelt
