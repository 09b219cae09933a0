#pragma once
// A recorder's sound input: taps one audio source and commits every buffer it plays (as mixed,
// after its volume), stamped with the recording clock. The buffers arrive on the mixing thread.
// With `mute` the source is silenced on the device while it is still recorded. Releasing (or
// destroying) removes the tap.
#include <cstdint>
#include <memory>

#include "platform/engine/Ref.h"

namespace qelt {

class AudioSource;
class Mp4Recorder;
class RecordingClock;

class AudioCapture {
  public:
    AudioCapture(std::shared_ptr<Mp4Recorder> recorder, std::shared_ptr<const RecordingClock> clock,
                 AudioSource& source, bool mute);
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Removes the tap; no buffer is committed after it returns. Calling it again does nothing.
    void release();
    // Sample frames handed to the recorder so far (any thread).
    int64_t framesCommitted() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
    Ref<AudioSource> source_;
    int tapId_ = 0;
};

}  // namespace qelt
