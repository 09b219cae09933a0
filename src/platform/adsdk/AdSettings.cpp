/*
 * Supplies the build's ad account values and decides how simulated ad loads turn out, from one
 * shared behaviour and its seeded generator.
 */
#include "platform/adsdk/AdSettings.h"

#include <random>

namespace qelt {

namespace {

struct State {
    AdTestBehaviour behaviour;
    // Seeded from `behaviour`, which must therefore be declared before it.
    std::mt19937 draws{behaviour.seed};
};

State& state() {
    static State s;
    return s;
}

}  // namespace

const AdAccounts& AdSettings::accounts() {
    static const AdAccounts a{QELT_AD_NETWORK_A_INTERSTITIAL_ID, QELT_AD_NETWORK_A_TEST_DEVICE_ID,
                              QELT_AD_NETWORK_B_INTERSTITIAL_GAME_ID, QELT_AD_NETWORK_B_REWARDED_GAME_ID};
    return a;
}

const AdTestBehaviour& AdSettings::behaviour() {
    return state().behaviour;
}

void AdSettings::setBehaviour(const AdTestBehaviour& behaviour) {
    state().behaviour = behaviour;
    state().draws.seed(behaviour.seed);
}

AdSettings::LoadOutcome AdSettings::drawLoadOutcome() {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Both numbers are drawn even when the first decides, so every load uses two draws. With
    // failureRate 0.2 and fillRate 0.5, draws 0.1 and 0.4 fail, while 0.3 and 0.7 give no fill.
    const double failure = unit(state().draws), fill = unit(state().draws);
    if (failure < state().behaviour.failureRate) return LoadOutcome::Failed;
    return fill < state().behaviour.fillRate ? LoadOutcome::Filled : LoadOutcome::NoFill;
}

}  // namespace qelt
