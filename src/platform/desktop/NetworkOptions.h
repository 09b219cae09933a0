#pragma once
// The network the desktop pretends to have, as the window and `qelt run` take it on the command line:
// whether it is reachable and how the test-mode ad networks behave on it.
#include "platform/adsdk/AdSettings.h"

namespace CLI {
class App;
}

namespace qelt {

struct NetworkOptions {
    bool offline = false;  // no network: the ad networks are not reached
    AdTestBehaviour ads;
};

// --offline, --ad-delay SECONDS, --ad-fill RATE, --ad-failure RATE
void addNetworkOptions(CLI::App& command, NetworkOptions& options);

}  // namespace qelt
