/*
 * Reports no capture for whatever device is named, and keeps no state.
 */
#include "platform/audio/Microphone.h"

namespace qelt {

int Microphone::capturePosition(const std::string&) {
    return 0;
}

void Microphone::end(const std::string&) {}

bool Microphone::isRecording(const std::string&) {
    return false;
}

}  // namespace qelt
