#pragma once
// Where the mix goes in real time: an SDL2 output device, or a null device that pulls the mixer at
// wall-clock speed on a thread of its own (for machines without a sound card).
#include <functional>
#include <memory>

namespace qelt {

enum class AudioDeviceKind { Null, Sdl };

class AudioDevice {
  public:
    // Fills `frames` interleaved stereo float frames; called on the device's thread.
    using Render = std::function<void(float* out, int frames)>;

    // Opens and starts a device of `kind`. An SDL device that cannot open falls back to the null
    // device with one log line.
    static std::unique_ptr<AudioDevice> start(AudioDeviceKind kind, Render render);

    virtual ~AudioDevice() = default;
    // The kind actually running.
    virtual AudioDeviceKind kind() const = 0;
};

}  // namespace qelt
