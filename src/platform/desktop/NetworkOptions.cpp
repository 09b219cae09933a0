/*
 * Binds the network flags straight to the caller's NetworkOptions, which must therefore outlive
 * the parsing; an option left out keeps its present value, and a number out of range, such as a
 * fill rate of 1.5, is refused during parsing.
 */
#include "platform/desktop/NetworkOptions.h"

#include <CLI/CLI.hpp>

namespace qelt {

void addNetworkOptions(CLI::App& command, NetworkOptions& options) {
    command.add_flag("--offline", options.offline, "No network: the ad networks are not reached");
    command.add_option("--ad-delay", options.ads.loadDelay, "Seconds a test ad takes to load (default 1)")
        ->check(CLI::Range(0.0, 3600.0));
    command
        .add_option("--ad-fill", options.ads.fillRate, "Share of test ad loads that bring an ad (default 1)")
        ->check(CLI::Range(0.0, 1.0));
    command
        .add_option("--ad-failure", options.ads.failureRate,
                    "Share of test ad loads that fail with an error (default 0)")
        ->check(CLI::Range(0.0, 1.0));
}

}  // namespace qelt
