#pragma once
// The app's one way to show an interstitial: a network A ad that has loaded, else network B's, while
// a new network A ad loads for the next time. Fire-and-forget: nothing waits for an ad. One instance
// lives from the first scene that holds it until the app ends; later copies remove themselves.
#include <memory>
#include <string>

#include "platform/adsdk/AdSettings.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class InterstitialAd;

class AdManagerInt : public Component {
  public:
    static Ref<AdManagerInt> _instance;
    static Ref<AdManagerInt> Instance() { return _instance; }

    std::string interstitialId = AdSettings::accounts().networkAInterstitialId;
    std::shared_ptr<InterstitialAd> interstitialAd;  // the ad object of the latest request
    bool isLoaded = false;                           // a network A ad has loaded and not been shown

    void onCreate() override;
    void onStart() override;
    void ShowInterstitial();
    void RequestInterstitiale();
};

}  // namespace qelt
