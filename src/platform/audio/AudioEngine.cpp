/*
 * Mixes the voices into one stereo listener signal and carries changes from control threads to the
 * mixer. send() queues a change, a later mix applies it, and what the mixer drops comes back
 * through a second queue to be released on the control side. A device or advance() drives the mix,
 * whose result goes to the listener ring, the taps and the caller's buffer. send() can hold
 * producerMutex while it takes mixMutex, so mixing code must not take producerMutex.
 */
#include "platform/audio/AudioEngine.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/ClipStream.h"
#include "platform/audio/SpscRing.h"
#include "platform/audio/VoiceCore.h"

namespace qelt {

struct AudioEngine::Impl {
    struct Command {
        CommandType type = CommandType::None;
        std::shared_ptr<VoiceCore> voice;
        std::shared_ptr<ClipStream> stream;
        int64_t frame = 0;
        uint32_t serial = 0;
    };
    // What the mixer drops goes back to a control thread, so a stream's decoder thread is never
    // joined, nor a voice's memory freed, on the audio thread.
    struct Garbage {
        std::shared_ptr<VoiceCore> voice;
        std::shared_ptr<ClipStream> stream;
    };

    // Producers (control calls from any thread) take turns here; the mixer never does.
    std::mutex producerMutex;
    SpscRing<Command, 1024> commands;
    SpscRing<Garbage, 1024> garbage;

    // Held by whoever mixes (the device thread, or advance()); control calls never take it except
    // to drain a full command queue.
    std::mutex mixMutex;
    std::vector<std::shared_ptr<VoiceCore>> voices;
    std::vector<float> mixBuffer = std::vector<float>(SampleRing::kMaxWriteFrames * 2);
    std::vector<float> voiceBuffer = std::vector<float>(SampleRing::kMaxWriteFrames * 2);
    std::atomic<int> voiceCount{0};
    std::atomic<uint64_t> mixed{0};

    SampleRing listener;
    TapList taps;
    SpectrumAnalyzer analyzer;

    std::mutex deviceMutex;
    std::unique_ptr<AudioDevice> device;
    std::atomic<bool> deviceRunning{false};

    // Up to 256 voices fit before push_back() has to allocate on the mixing thread.
    Impl() { voices.reserve(256); }

    // Control side, under producerMutex: releases what the mixer let go of.
    void emptyGraveyard() {
        Garbage g;
        while (garbage.pop(g)) g = {};
    }

    // Mixer only. A command that lets go of something waits in the queue while the graveyard is
    // full, so nothing is ever released on the mixing thread; the control side empties the
    // graveyard on every call.
    void applyCommands() {
        Command c;
        // One command puts at most one item in the graveyard, so a single free slot, checked
        // before the pop, is enough. Just the mixer adds to it, so the slot cannot be lost in
        // between.
        while (!garbage.full() && commands.pop(c)) {
            switch (c.type) {
                case CommandType::Add:
                    voices.push_back(std::move(c.voice));
                    break;
                case CommandType::Remove: {
                    auto it = std::find(voices.begin(), voices.end(), c.voice);
                    if (it != voices.end()) {
                        // Voices are summed, so their order is free and the last one fills the
                        // gap: removing B from A B C D leaves A D C. `c.voice` still holds a
                        // reference, so pop_back() does not free the voice.
                        std::swap(*it, voices.back());
                        voices.pop_back();
                    }
                    garbage.push({std::move(c.voice), nullptr});
                    break;
                }
                case CommandType::SetClip:
                    // After the swap `c.stream` holds the stream the voice had before, and that
                    // one goes to the graveyard.
                    c.voice->swapStream(c.stream);
                    garbage.push({nullptr, std::move(c.stream)});
                    break;
                case CommandType::Play:
                    c.voice->play(c.serial);
                    break;
                case CommandType::Stop:
                    c.voice->stop(c.serial);
                    break;
                case CommandType::Seek:
                    c.voice->seek(c.frame, c.serial);
                    break;
                case CommandType::None:
                    break;
            }
            // Drops the reference a Play, Stop or Seek carries. It is not the last one: `voices`
            // keeps the voice until its Remove, which is queued later.
            c = Command{};
        }
        voiceCount.store(int(voices.size()), std::memory_order_release);
    }

    // `waitForDecoders`: the fixed-step clock, where repeatable beats real-time.
    void mix(float* out, int frames, bool waitForDecoders = false) {
        std::lock_guard lock(mixMutex);
        // Applied once per call, so a change takes effect at the start of a buffer and not between
        // its chunks.
        applyCommands();
        float* sum = mixBuffer.data();
        float* voice = voiceBuffer.data();
        while (frames > 0) {
            int n = std::min(frames, SampleRing::kMaxWriteFrames);
            std::fill(sum, sum + 2 * n, 0.0f);
            for (auto& v : voices) {
                if (waitForDecoders) v->awaitDecoded(n);
                v->render(voice, n);
                // Tested after render(), so a muted voice is still rendered and its own read-outs
                // go on; it is just left out of the sum.
                if (v->mute.load(std::memory_order_relaxed)) continue;
                for (int i = 0; i < 2 * n; ++i) sum[i] += voice[i];
            }
            listener.write(sum, n);
            taps.call(sum, n, 2);
            if (out) {
                std::copy(sum, sum + 2 * n, out);
                out += 2 * n;
            }
            // Counted after the ring is written, so whoever sees the new count finds those frames
            // already there.
            mixed.fetch_add(n, std::memory_order_release);
            frames -= n;
        }
    }
};

AudioEngine& AudioEngine::instance() {
    static AudioEngine engine;
    return engine;
}

AudioEngine::AudioEngine() : impl_(std::make_unique<Impl>()) {}

AudioEngine::~AudioEngine() {
    // The device calls back into impl_, so it has to be gone before impl_ is destroyed.
    stopDevice();
}

std::shared_ptr<AudioVoice> AudioEngine::createVoice() {
    auto voice = std::make_shared<AudioVoice>(AudioVoice::Token{}, *this);
    send(CommandType::Add, voice->core_);
    return voice;
}

int AudioEngine::voiceCount() const {
    return impl_->voiceCount.load(std::memory_order_acquire);
}

void AudioEngine::send(CommandType type, std::shared_ptr<VoiceCore> voice, std::shared_ptr<ClipStream> stream,
                       int64_t frame, uint32_t serial) {
    std::lock_guard lock(impl_->producerMutex);
    Impl::Command c{type, std::move(voice), std::move(stream), frame, serial};
    // A refused push must leave `c` whole, since the loop sends the same command again. The
    // graveyard is emptied before waiting or applying because a full one keeps the mixer from
    // taking commands, and the queue would stay full.
    while (!impl_->commands.push(std::move(c))) {
        impl_->emptyGraveyard();
        if (!impl_->deviceRunning.load(std::memory_order_acquire)) {
            // Nobody else is mixing: apply the backlog here.
            std::lock_guard mixLock(impl_->mixMutex);
            impl_->applyCommands();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    impl_->emptyGraveyard();
}

void AudioEngine::collectGarbage() {
    std::lock_guard lock(impl_->producerMutex);
    impl_->emptyGraveyard();
}

void AudioEngine::advance(int frames) {
    if (frames <= 0) return;
    // With no output buffer the frames go to the ring and the taps. Garbage is collected
    // afterwards because a run may step many frames without a control call that would do it.
    impl_->mix(nullptr, frames, true);
    collectGarbage();
}

void AudioEngine::mix(float* out, int frames) {
    if (frames > 0) impl_->mix(out, frames);
}

AudioDeviceKind AudioEngine::startDevice(AudioDeviceKind kind) {
    std::lock_guard lock(impl_->deviceMutex);
    // The old device goes first: plain assignment would start the new one while the old still
    // pulls the mixer, and the audio clock would run too fast.
    impl_->device.reset();
    impl_->deviceRunning.store(true, std::memory_order_release);
    impl_->device = AudioDevice::start(kind, [this](float* out, int frames) { impl_->mix(out, frames); });
    return impl_->device->kind();
}

void AudioEngine::stopDevice() {
    std::lock_guard lock(impl_->deviceMutex);
    impl_->device.reset();
    impl_->deviceRunning.store(false, std::memory_order_release);
    collectGarbage();
}

bool AudioEngine::deviceRunning() const {
    return impl_->deviceRunning.load(std::memory_order_acquire);
}

uint64_t AudioEngine::mixedFrames() const {
    return impl_->mixed.load(std::memory_order_acquire);
}

bool AudioEngine::spectrum(float* out, int bins, int channel, FftWindow window) {
    return impl_->analyzer.analyze(impl_->listener, channel, bins, window, out);
}

bool AudioEngine::voiceSpectrum(const AudioVoice& voice, float* out, int bins, int channel,
                                FftWindow window) {
    return impl_->analyzer.analyze(voice.core_->ring, channel, bins, window, out);
}

// A count of zero or less leaves `out` untouched; a count beyond the history, or a channel other
// than 0 or 1, fills it with zeros. Both return false.
static bool readRing(const SampleRing& ring, float* out, int count, int channel) {
    if (count <= 0) return false;
    if (count > SampleRing::kHistoryFrames || channel < 0 || channel > 1) {
        std::fill(out, out + count, 0.0f);
        return false;
    }
    ring.read(channel, count, out);
    return true;
}

bool AudioEngine::voiceOutput(const AudioVoice& voice, float* out, int count, int channel) const {
    return readRing(voice.core_->ring, out, count, channel);
}

bool AudioEngine::output(float* out, int count, int channel) const {
    return readRing(impl_->listener, out, count, channel);
}

// With 20000 frames written and 16384 kept, the oldest is 3616: a cursor at 1000 moves there and
// adds 2616 to `skipped`. When a read fails, the loop tries again with a fresh end; the cursor
// moved along with `skipped`, so no frame is counted twice. The cursor must not lie past the end,
// since end - cursor is unsigned.
int AudioEngine::outputSince(uint64_t& cursor, float* left, float* right, int max, uint64_t& skipped) const {
    const SampleRing& ring = impl_->listener;
    for (;;) {
        const uint64_t end = ring.written();
        const uint64_t oldest =
            end > uint64_t(SampleRing::kHistoryFrames) ? end - SampleRing::kHistoryFrames : 0;
        if (cursor < oldest) {
            skipped += oldest - cursor;
            cursor = oldest;
        }
        const int n = int(std::min<uint64_t>(uint64_t(std::max(max, 0)), end - cursor));
        if (ring.readAt(0, cursor, n, left) && ring.readAt(1, cursor, n, right)) {
            cursor += uint64_t(n);
            return n;
        }
    }
}

int AudioEngine::addTap(TapList::Tap tap) {
    return impl_->taps.add(std::move(tap));
}

void AudioEngine::removeTap(int id) {
    impl_->taps.remove(id);
}

}  // namespace qelt
