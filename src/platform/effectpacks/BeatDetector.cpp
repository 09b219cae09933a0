/*
 * Reads the mixed audio since the last frame in blocks, averages it to mono and feeds it to the
 * onset analysis. Enabling moves the cursor to the mixer's present position, so earlier sound is
 * not analysed.
 */
#include "platform/effectpacks/BeatDetector.h"

#include "platform/audio/AudioEngine.h"
#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(BeatDetector, t) {
    (void)t;
}

void BeatDetector::onEnable() {
    cursor_ = AudioEngine::instance().mixedFrames();
    analysis_.reset(cursor_);
}

void BeatDetector::onFrame() {
    AudioEngine& audio = AudioEngine::instance();
    found_.clear();
    for (;;) {
        const uint64_t skippedBefore = skipped_;
        const int n = audio.outputSince(cursor_, left_.data(), right_.data(), kBlock, skipped_);
        if (n == 0) break;
        // A gap breaks the analysis' picture of the recent past.
        if (skipped_ != skippedBefore) analysis_.reset(cursor_ - uint64_t(n));
        for (int i = 0; i < n; ++i) mono_[i] = 0.5f * (left_[i] + right_[i]);
        analysis_.feed(mono_.data(), n, found_);
    }
    for (const Onset& o : found_)
        if (handler) handler(BeatEvent{o.kind, this, o.seconds});
}

}  // namespace qelt
