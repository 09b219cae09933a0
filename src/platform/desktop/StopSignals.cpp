#include "platform/desktop/StopSignals.h"

#include <signal.h>
#include <string.h>

#include <atomic>

#include "platform/media/Mp4Recorder.h"

namespace qelt {
namespace {

std::atomic<int> gCaught{0};

void onStopSignal(int signal) {
    int none = 0;
    gCaught.compare_exchange_strong(none, signal);
}

}  // namespace

void StopSignals::install() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the process at once, should the run be stuck where no frame ends. The
    // first restarts interrupted calls, so no decoder or file open fails on it before the stop.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

int StopSignals::caught() {
    return gCaught.load();
}

std::string StopSignals::stopNow() {
    const int signal = caught();
    const char* abbrev = sigabbrev_np(signal);
    const std::string name = std::string("SIG") + (abbrev ? abbrev : std::to_string(signal).c_str());
    const int abandoned = Mp4Recorder::abandonAll("stopped by " + name);
    std::string line = "stopped by " + name;
    if (abandoned > 0) line += ": the unfinished recording was removed";
    return line;
}

}  // namespace qelt
