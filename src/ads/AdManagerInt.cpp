/*
 * Shows an interstitial from whichever network can supply one and never makes the caller wait.
 * ShowInterstitial uses the loaded network A ad, or else turns to IntAds and calls
 * RequestInterstitiale to load one for a later call. The two meet in isLoaded, which the load
 * callback sets and showing clears.
 */
#include "ads/AdManagerInt.h"

#include "ads/IntAds.h"
#include "ads/SingleInstance.h"
#include "platform/adsdk/InterstitialAd.h"
#include "platform/engine/Application.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"

namespace qelt {

Ref<AdManagerInt> AdManagerInt::_instance;

QELT_COMPONENT(AdManagerInt, t) {
    t.field("interstitialId", &AdManagerInt::interstitialId);
    t.field("isLoaded", &AdManagerInt::isLoaded);
    t.op("ShowInterstitial", &AdManagerInt::ShowInterstitial);
    t.op("RequestInterstitiale", &AdManagerInt::RequestInterstitiale);
}

void AdManagerInt::onCreate() {
    keepFirstInstance(*this, _instance, "AdManagerInt.Instance");
}

void AdManagerInt::onStart() {
    InterstitialAd::registerTestDevice(AdSettings::accounts().networkATestDeviceId);
}

void AdManagerInt::ShowInterstitial() {
    if (Application::internetReachability() == NetworkReachability::NotReachable) return;
    if (isLoaded) {
        Log::info("Pakto ads Show");
        // Cleared before showing, so one ad is not shown twice. No new request starts here: the
        // next call finds nothing loaded, takes the fallback and requests then.
        isLoaded = false;
        interstitialAd->show();
        return;
    }
    IntAds::Instance()->ShowInterstitialAd();
    Log::info("Request Ads");
    RequestInterstitiale();
}

void AdManagerInt::RequestInterstitiale() {
    // An earlier ad object still loading is let go, so its late callback cannot mark this one loaded.
    if (interstitialAd) interstitialAd->release();
    interstitialAd = std::make_shared<InterstitialAd>(interstitialId);
    interstitialAd->registerHost(node());
    // The callbacks are set before load() so that an early result is not missed.
    interstitialAd->onLoaded = [this] {
        Log::info("Vandu+ Interstitial ad loaded.");
        isLoaded = true;
    };
    interstitialAd->onFailedToLoad = [](const std::string& error) {
        Log::info("Vandu+ Interstitial ad failed to load with error: " + error);
    };
    interstitialAd->onClosed = [this] {
        Log::info("Vandu+ Interstitial ad did close.");
        if (interstitialAd) interstitialAd->release();
    };
    interstitialAd->load();
}

}  // namespace qelt
