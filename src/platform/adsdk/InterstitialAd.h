#pragma once
// Ad network A, desktop test mode: interstitial ad objects for a placement, loaded and shown by the
// app. Callbacks run on the main thread through a handler the SDK attaches to the ad's host object.
//   auto ad = std::make_shared<InterstitialAd>("placement");
//   ad->registerHost(node());
//   ad->onLoaded = [] { ... }; ad->onFailedToLoad = [](std::string e) { ... }; ad->onClosed = ...;
//   ad->load();  ...  ad->show();
#include <functional>
#include <memory>
#include <string>

namespace qelt {

class Node;

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
  public:
    // Registers a test device; its ads are test creatives.
    static void registerTestDevice(const std::string& deviceId);
    static const std::string& testDevice();

    explicit InterstitialAd(std::string placementId);

    // The SDK's callbacks reach the main thread through a handler on `host`.
    void registerHost(Node& host);
    std::function<void()> onLoaded;
    std::function<void(const std::string&)> onFailedToLoad;
    std::function<void()> onClosed;

    // Starts loading; the outcome arrives after the test-mode delay.
    void load();
    bool isLoaded() const { return state_ == State::Loaded; }
    // Puts the loaded ad on screen; false when there is none to show.
    bool show();
    // Lets the ad object go: no callback of it runs afterwards.
    void release();
    bool released() const { return state_ == State::Released; }
    const std::string& placementId() const { return placementId_; }

    // Called by the host's handler each frame: delivers a finished load.
    void deliver(double now);

  private:
    enum class State { Idle, Loading, Loaded, Failed, Showing, Shown, Released };
    std::string placementId_;
    State state_ = State::Idle;
    double dueAt_ = 0;
};

}  // namespace qelt
