/*
 * Polls the ads registered with this host once a frame and lets each deliver its finished load.
 * Ads are held weakly, so tracking one does not keep it alive.
 */
#include "platform/adsdk/AdCallbackHandler.h"

#include "platform/adsdk/InterstitialAd.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Time.h"

namespace qelt {

QELT_COMPONENT(AdCallbackHandler, ) {}

void AdCallbackHandler::track(const std::shared_ptr<InterstitialAd>& ad) {
    ads_.push_back(ad);
}

void AdCallbackHandler::onFrame() {
    std::erase_if(ads_, [](const std::weak_ptr<InterstitialAd>& w) {
        auto ad = w.lock();
        return !ad || ad->released();
    });
    // A callback may register another ad: walk a copy.
    const auto ads = ads_;
    // An earlier callback may drop the last owner of a later ad, so each entry is locked again
    // here.
    for (const auto& w : ads)
        if (auto ad = w.lock()) ad->deliver(Time::unscaledTime());
}

}  // namespace qelt
