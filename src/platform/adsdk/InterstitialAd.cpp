/*
 * Runs one simulated interstitial ad through its states: load() sets a due time, the host's
 * handler calls deliver() each frame until the load finishes, and show() opens the test panel for
 * a loaded ad. Each step checks the state first, so calls out of order do nothing. Once closed, an
 * ad needs another load() before it can show again.
 */
#include "platform/adsdk/InterstitialAd.h"

#include "platform/adsdk/AdCallbackHandler.h"
#include "platform/adsdk/AdSettings.h"
#include "platform/adsdk/TestAdPanel.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"

namespace qelt {

namespace {

std::string& device() {
    static std::string id;
    return id;
}

}  // namespace

void InterstitialAd::registerTestDevice(const std::string& deviceId) {
    device() = deviceId;
}

const std::string& InterstitialAd::testDevice() {
    return device();
}

InterstitialAd::InterstitialAd(std::string placementId) : placementId_(std::move(placementId)) {}

void InterstitialAd::registerHost(Node& host) {
    auto* handler = host.getComponent<AdCallbackHandler>();
    if (!handler) handler = host.addComponent<AdCallbackHandler>();
    // shared_from_this() requires the ad to be owned by a shared_ptr already; it throws
    // std::bad_weak_ptr for one on the stack.
    handler->track(shared_from_this());
}

void InterstitialAd::load() {
    if (state_ == State::Released) return;
    state_ = State::Loading;
    dueAt_ = Time::unscaledTime() + AdSettings::behaviour().loadDelay;
}

void InterstitialAd::deliver(double now) {
    // Leaving Loading below, before any callback runs, makes each load report once.
    if (state_ != State::Loading || now < dueAt_) return;
    switch (AdSettings::drawLoadOutcome()) {
        case AdSettings::LoadOutcome::Filled:
            state_ = State::Loaded;
            // Runs a copy because the callback may call release(), which clears the member while
            // it would still be executing.
            if (auto loaded = onLoaded) loaded();
            break;
        case AdSettings::LoadOutcome::NoFill:
            state_ = State::Failed;
            if (auto failed = onFailedToLoad) failed("No fill.");
            break;
        case AdSettings::LoadOutcome::Failed:
            state_ = State::Failed;
            if (auto failed = onFailedToLoad) failed("Internal error (test mode).");
            break;
    }
}

bool InterstitialAd::show() {
    if (state_ != State::Loaded) return false;
    state_ = State::Showing;
    // The panel's callback holds the ad weakly, so an open panel does not prolong the ad's life.
    std::weak_ptr<InterstitialAd> self = weak_from_this();
    TestAdPanel::show(TestAdPanel::Network::A, "Interstitial", [self] {
        auto ad = self.lock();
        // An ad released while on screen is no longer Showing, so closing its panel must not move
        // it out of Released.
        if (!ad || ad->state_ != State::Showing) return;
        ad->state_ = State::Shown;
        // A copy: the callback may release the ad, which drops its callbacks.
        if (auto closed = ad->onClosed) closed();
    });
    return true;
}

void InterstitialAd::release() {
    state_ = State::Released;
    onLoaded = nullptr;
    onFailedToLoad = nullptr;
    onClosed = nullptr;
}

}  // namespace qelt
