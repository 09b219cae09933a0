/*
 * Shows a network B interstitial if one is ready and otherwise only logs, returning no result to
 * the caller in either case. The game id and test mode are read once, in onStart, while the
 * placement is read at each show.
 */
#include "ads/IntAds.h"

#include "ads/SingleInstance.h"
#include "platform/adsdk/Advertisement.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"

namespace qelt {

Ref<IntAds> IntAds::_instance;

QELT_COMPONENT(IntAds, t) {
    t.field("gameId", &IntAds::gameId);
    t.field("IntPlacementID", &IntAds::IntPlacementID);
    t.field("testMode", &IntAds::testMode);
    t.op("ShowInterstitialAd", &IntAds::ShowInterstitialAd);
}

void IntAds::onCreate() {
    keepFirstInstance(*this, _instance, "IntAds.Instance");
}

void IntAds::onStart() {
    Advertisement::Initialize(gameId, testMode);
}

void IntAds::ShowInterstitialAd() {
    if (Advertisement::IsReady(IntPlacementID)) {
        Log::info("Dovra Int Show");
        Advertisement::Show(IntPlacementID);
    } else {
        Log::info("Interstitial ad not ready at the moment! Please try again later!");
    }
}

}  // namespace qelt
