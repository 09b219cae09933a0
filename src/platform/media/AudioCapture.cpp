/*
 * Passes the sound of one audio source to a recorder, in the recorder's channel count and stamped
 * by the recording clock. The constructor fills a shared state, then adds a tap whose callback
 * runs take() on it for each buffer. release() removes the tap, and the destructor calls it too.
 * The frame count is atomic, so it can be read while take() adds to it.
 */
#include "platform/media/AudioCapture.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/media/Mp4Recorder.h"
#include "platform/media/RecordingClock.h"

namespace qelt {

struct AudioCapture::State {
    std::shared_ptr<Mp4Recorder> recorder;
    std::shared_ptr<const RecordingClock> clock;
    int channels = 0;
    std::vector<float> converted;  // grows to the largest buffer, then reused
    std::atomic<int64_t> committed{0};

    void take(const float* in, int frames, int inChannels) {
        if (channels <= 0 || frames <= 0) return;
        // A buffer has just been mixed when the tap sees it, so it began `frames` earlier.
        int64_t stamp = clock->nowNs() - int64_t(frames) * 1'000'000'000 / AudioClip::kSampleRate;
        // When the clock reads less than the buffer's length, the start comes out negative and is
        // held at 0.
        stamp = std::max<int64_t>(0, stamp);
        const float* out = in;
        // Mono output averages the inputs: 0.2 and 0.6 give 0.4. Otherwise outputs beyond the last
        // input repeat it, so mono 0.5 becomes 0.5, 0.5.
        if (inChannels != channels) {
            converted.resize(size_t(frames) * channels);
            for (int f = 0; f < frames; ++f) {
                float sum = 0;
                for (int c = 0; c < inChannels; ++c) sum += in[f * inChannels + c];
                for (int c = 0; c < channels; ++c)
                    converted[size_t(f) * channels + c] =
                        channels == 1 ? sum / float(inChannels)
                                      : in[f * inChannels + std::min(c, inChannels - 1)];
            }
            out = converted.data();
        }
        recorder->commitSamples(out, frames, stamp);
        committed.fetch_add(frames, std::memory_order_relaxed);
    }
};

AudioCapture::AudioCapture(std::shared_ptr<Mp4Recorder> recorder, std::shared_ptr<const RecordingClock> clock,
                           AudioSource& source, bool mute)
    : state_(std::make_shared<State>()), source_(&source) {
    // Read before the move below, which leaves `recorder` null.
    state_->channels = recorder->settings().channels;
    state_->recorder = std::move(recorder);
    state_->clock = std::move(clock);
    // Room for 8192 frames, so take() allocates only for larger buffers.
    state_->converted.reserve(size_t(8192) * std::max(1, state_->channels));
    if (mute) source.setMute(true);
    // The tap owns its state, so a buffer the mixer hands over late still finds it alive.
    std::shared_ptr<State> s = state_;
    tapId_ = source.voice().addTap([s](const float* in, int frames, int ch) { s->take(in, frames, ch); });
}

AudioCapture::~AudioCapture() {
    release();
}

void AudioCapture::release() {
    if (!tapId_) return;
    if (AudioSource* src = source_.get())
        if (AudioVoice* v = src->voiceIfAny()) v->removeTap(tapId_);
    tapId_ = 0;
}

int64_t AudioCapture::framesCommitted() const {
    return state_->committed.load(std::memory_order_relaxed);
}

}  // namespace qelt
