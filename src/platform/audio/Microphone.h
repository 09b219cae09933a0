#pragma once
// The default microphone as the app asks about it. The desktop captures nothing, so the capture
// position stays 0.
#include <string>

namespace qelt {

class Microphone {
  public:
    // Frames captured so far into the capture ring of `device` (empty: the default one): always 0.
    static int capturePosition(const std::string& device = {});
    // Ends a capture of `device`; there is none to end.
    static void end(const std::string& device = {});
    // True while `device` captures: never.
    static bool isRecording(const std::string& device = {});
};

}  // namespace qelt
