/*
 * Simulates an ad network whose placements load on a timer and report to registered listeners.
 * Initialize() sets the clock origin and installs a per-frame hook; a placement comes into being
 * when it is first asked about, and settle() finishes its load from either the hook or IsReady().
 * Show() uses up the ready ad, starts the next load and opens the test panel, whose close callback
 * reports the result. All of it works on one shared State.
 */
#include "platform/adsdk/Advertisement.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/adsdk/AdSettings.h"
#include "platform/adsdk/TestAdPanel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"

namespace qelt {

namespace {

struct Placement {
    double dueAt = 0;  // when the load in progress finishes
    bool ready = false;
};

struct State {
    bool initialized = false;
    double initializedAt = 0;
    std::string gameId;
    std::map<std::string, Placement> placements;
    // Not owned: a listener has to be removed before it is destroyed, since tell() calls through
    // these pointers.
    std::vector<AdsListener*> listeners;
    FrameHook loads;
};

State& state() {
    static State s;
    return s;
}

// A copy, so a listener may remove itself while being told.
template <class F>
void tell(F&& f) {
    // The lookup in the loop skips a listener removed earlier in the same round; one added during
    // the round is first told in the next.
    const auto listeners = state().listeners;
    for (AdsListener* l : listeners)
        if (std::find(state().listeners.begin(), state().listeners.end(), l) != state().listeners.end())
            f(*l);
}

double loadDelay() {
    return AdSettings::behaviour().loadDelay;
}

// Every placement of the game starts loading when the SDK is initialised.
Placement& placement(const std::string& id) {
    auto [it, fresh] = state().placements.try_emplace(id);
    // Counted from initialisation, not from the first question. Initialised at 10 with a delay of
    // 1, a placement first asked about at 15 was due at 11 and settles at once.
    if (fresh) it->second.dueAt = state().initializedAt + loadDelay();
    return it->second;
}

// Finishes `p`'s load if it is due. A load that brought no ad is tried again after the same delay,
// as the SDK would.
void settle(const std::string& id, Placement& p, double now) {
    if (p.ready || now < p.dueAt) return;
    switch (AdSettings::drawLoadOutcome()) {
        case AdSettings::LoadOutcome::Filled:
            // Set before the listeners are told, so one that calls IsReady() or Show() from
            // OnAdsReady finds the ad available.
            p.ready = true;
            tell([&](AdsListener& l) { l.OnAdsReady(id); });
            return;
        case AdSettings::LoadOutcome::NoFill:
            // Moved on before the listeners are told, so with a positive delay an IsReady() call
            // from OnAdsError does not draw a second outcome.
            p.dueAt = now + loadDelay();
            tell([&](AdsListener& l) { l.OnAdsError("No fill for placement " + id); });
            return;
        case AdSettings::LoadOutcome::Failed:
            p.dueAt = now + loadDelay();
            tell([&](AdsListener& l) { l.OnAdsError("Internal error (test mode) for placement " + id); });
            return;
    }
}

void settleAll() {
    // Listeners told from here may ask about new placements; inserting into a std::map leaves this
    // loop's iterator valid.
    for (auto& [id, p] : state().placements) settle(id, p, Time::unscaledTime());
}

}  // namespace

void Advertisement::Initialize(const std::string& gameId, bool) {
    state().initialized = true;
    state().initializedAt = Time::unscaledTime();
    state().gameId = gameId;
    state().placements.clear();
    state().loads =
        Engine::instance().addFrameHook(FramePhase::BeforeFrame, hook_order::kAdNetworks, settleAll);
}

bool Advertisement::isInitialized() {
    return state().initialized;
}

const std::string& Advertisement::gameId() {
    return state().gameId;
}

bool Advertisement::IsReady(const std::string& placementId) {
    if (!state().initialized) return false;
    Placement& p = placement(placementId);
    // Settling here too means a caller need not wait for the next frame's hook to see a load that
    // is already due.
    settle(placementId, p, Time::unscaledTime());
    return p.ready;
}

void Advertisement::Show(const std::string& placementId) {
    if (!IsReady(placementId)) {
        tell([&](AdsListener& l) { l.OnAdsDidFinish(placementId, ShowResult::Failed); });
        return;
    }
    // The next ad of this placement loads while this one is on screen.
    placement(placementId) = Placement{Time::unscaledTime() + loadDelay(), false};
    tell([&](AdsListener& l) { l.OnAdsDidStart(placementId); });
    const double shownAt = Time::unscaledTime();
    TestAdPanel::show(TestAdPanel::Network::B, placementId, [placementId, shownAt] {
        // Measured when the panel closes: 4.9 seconds on screen reports Skipped, 5.0 reports
        // Finished.
        const bool watched = Time::unscaledTime() - shownAt >= kRewardedLength;
        tell([&](AdsListener& l) {
            l.OnAdsDidFinish(placementId, watched ? ShowResult::Finished : ShowResult::Skipped);
        });
    });
}

void Advertisement::AddListener(AdsListener* listener) {
    if (std::find(state().listeners.begin(), state().listeners.end(), listener) == state().listeners.end())
        state().listeners.push_back(listener);
}

void Advertisement::RemoveListener(AdsListener* listener) {
    std::erase(state().listeners, listener);
}

void Advertisement::reset() {
    // Drops the listeners as well, so they have to be added again afterwards.
    state() = State{};
}

}  // namespace qelt
