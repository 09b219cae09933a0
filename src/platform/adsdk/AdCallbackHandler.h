#pragma once
// Network A's handler on an ad's host object: each frame, on the main thread, it delivers the
// callbacks of the ads registered with that host.
#include <memory>
#include <vector>

#include "platform/engine/Component.h"

namespace qelt {

class InterstitialAd;

class AdCallbackHandler : public Component {
  public:
    void track(const std::shared_ptr<InterstitialAd>& ad);
    void onFrame() override;

  private:
    std::vector<std::weak_ptr<InterstitialAd>> ads_;
};

}  // namespace qelt
