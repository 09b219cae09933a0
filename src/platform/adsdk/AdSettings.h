#pragma once
// The ad account values of this build and how the desktop's test-mode networks behave.
// Account values are build settings (CMake cache variables QELT_AD_*), never typed into app code.
#include <cstdint>
#include <string>

namespace qelt {

struct AdAccounts {
    std::string networkAInterstitialId;      // network A placement of the interstitial
    std::string networkATestDeviceId;        // 36 characters: 8-4-4-4-12 lowercase hex digits
    std::string networkBInterstitialGameId;  // seven digits, used by IntAds
    std::string networkBRewardedGameId;      // seven digits, used by VideoAds
};

// Test-mode networks: each load finishes `loadDelay` seconds (engine time) after it starts; it fails
// with probability `failureRate`, else has an ad with probability `fillRate`. Draws come from a
// generator of their own, seeded, so a run is repeatable and the app's random numbers are untouched.
struct AdTestBehaviour {
    double loadDelay = 1.0;
    double fillRate = 1.0;
    double failureRate = 0.0;
    uint32_t seed = 1;
};

class AdSettings {
  public:
    static const AdAccounts& accounts();
    static const AdTestBehaviour& behaviour();
    // Sets the behaviour and restarts the draws from its seed.
    static void setBehaviour(const AdTestBehaviour& behaviour);
    // The outcome of one load: failed (with an error text), no fill, or an ad.
    enum class LoadOutcome { Failed, NoFill, Filled };
    static LoadOutcome drawLoadOutcome();
};

}  // namespace qelt
