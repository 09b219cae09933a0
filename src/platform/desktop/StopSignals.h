#pragma once
// SIGINT, SIGTERM and SIGHUP stop a run between two frames instead of killing it mid-write: the
// hosts look at caught() after each frame, abandon a recording in progress (its temporary file is
// removed), say so in one line and exit with 128 + the signal. A second signal kills as usual.
#include <string>

namespace qelt {

class StopSignals {
  public:
    // Installs the handlers; safe to call again.
    static void install();
    // The signal caught so far, 0 while none.
    static int caught();
    // Abandons every recording in progress and gives the line to print, e.g.
    // "stopped by SIGTERM: the unfinished recording was removed".
    static std::string stopNow();
    // The exit status for a stop by `signal`: 128 + signal.
    static int exitStatus(int signal) { return 128 + signal; }
};

}  // namespace qelt
