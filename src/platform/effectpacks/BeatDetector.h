#pragma once
// A beat detector on a scene node: it listens to everything audible while it runs and, from its
// frame step, reports each onset (energy, kick, snare, hi-hat; see OnsetAnalysis) to its one handler
// slot with the event kind and itself as sender. Setting the slot replaces the handler before it.
// It reads the listener's output through a cursor, so every sample is analysed once whatever the
// clock: an onset reaches the handler in the first frame whose audio completes its analysis, at most
// about 50 ms after it sounds at 30 frames per second. It starts afresh each time it is enabled.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/effectpacks/OnsetAnalysis.h"
#include "platform/engine/Component.h"

namespace qelt {

class BeatDetector;

// The event record handed to the handler.
struct BeatEvent {
    BeatKind kind;
    BeatDetector* sender;
    double seconds;  // when the onset sounded, in the mixer's time (frames mixed / 48 000)
};

class BeatDetector : public Component {
  public:
    using Handler = std::function<void(const BeatEvent&)>;
    Handler handler;

    void onEnable() override;
    void onFrame() override;

    // Frames of audio lost because the detector fell more than the mixer's history behind.
    uint64_t skippedFrames() const { return skipped_; }

  private:
    static constexpr int kBlock = 4096;
    OnsetAnalysis analysis_;
    uint64_t cursor_ = 0;
    uint64_t skipped_ = 0;
    std::vector<float> left_ = std::vector<float>(kBlock), right_ = std::vector<float>(kBlock),
                       mono_ = std::vector<float>(kBlock);
    std::vector<Onset> found_;
};

}  // namespace qelt
