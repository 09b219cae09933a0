#pragma once
// Ad network B, desktop test mode: initialised with a game id, it keeps one test ad loading per
// placement; is-ready and show by placement; listeners hear ready, error, started and finished.
// Listener calls run on the main thread (at a show, a close, or the is-ready that finds a load done).
#include <string>

namespace qelt {

enum class ShowResult { Failed, Skipped, Finished };

class AdsListener {
  public:
    virtual ~AdsListener() = default;
    virtual void OnAdsReady(const std::string& placementId) = 0;
    virtual void OnAdsError(const std::string& message) = 0;
    virtual void OnAdsDidStart(const std::string& placementId) = 0;
    virtual void OnAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

class Advertisement {
  public:
    static constexpr double kRewardedLength = 5.0;  // seconds a rewarded test video lasts

    // Each call re-initialises with its game id; loads restart.
    static void Initialize(const std::string& gameId, bool testMode);
    static bool isInitialized();
    static const std::string& gameId();
    static bool IsReady(const std::string& placementId);
    // Shows a ready placement's test ad; a placement that is not ready reports Failed to the listeners.
    static void Show(const std::string& placementId);
    static void AddListener(AdsListener* listener);
    static void RemoveListener(AdsListener* listener);
    // Forgets everything (a fresh engine).
    static void reset();
};

}  // namespace qelt
