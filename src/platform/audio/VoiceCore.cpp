/*
 * Plays one clip stream for a voice: commands set a private cursor and playing flag, render
 * advances them as it reads, and atomic copies let other threads follow. Play, stop and seek store
 * their serial last, so a thread that acquires the new serial also sees the position and flag
 * stored before it.
 */
#include "platform/audio/VoiceCore.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/engine/Log.h"

namespace qelt {

void VoiceCore::swapStream(std::shared_ptr<ClipStream>& stream) {
    stream_.swap(stream);
    // Giving up applies to one stream only, so the new one gets a full wait of its own.
    gaveUpWaiting_ = false;
    pos_ = 0;
    playing_ = false;
    playing.store(false, std::memory_order_release);
    position.store(0, std::memory_order_release);
}

void VoiceCore::play(uint32_t serial) {
    pos_ = 0;
    playing_ = stream_ && stream_->clip();
    if (stream_) stream_->reposition(0);
    position.store(0, std::memory_order_release);
    playing.store(playing_, std::memory_order_release);
    appliedSerial.store(serial, std::memory_order_release);
}

void VoiceCore::stop(uint32_t serial) {
    playing_ = false;
    pos_ = 0;
    position.store(0, std::memory_order_release);
    playing.store(false, std::memory_order_release);
    appliedSerial.store(serial, std::memory_order_release);
}

void VoiceCore::seek(int64_t frame, uint32_t serial) {
    pos_ = std::max<int64_t>(0, frame);
    if (stream_) stream_->reposition(pos_);
    position.store(pos_, std::memory_order_release);
    appliedSerial.store(serial, std::memory_order_release);
}

void VoiceCore::awaitDecoded(int frames) {
    if (!playing_ || !stream_ || gaveUpWaiting_) return;
    if (stream_->waitFor(pos_, frames, AudioClip::kDecoderWaitSeconds)) return;
    gaveUpWaiting_ = true;
    // On the fixed-step clock, which is the frame loop's own thread: a log line is allowed here.
    Log::error("song " + stream_->clip()->name() + " gave no sound for " +
               std::to_string(int(AudioClip::kDecoderWaitSeconds)) +
               " s; it plays on without waiting for its decoder");
}

void VoiceCore::render(float* out, int frames) {
    int done = 0;
    if (playing_ && stream_) {
        bool looping = loop.load(std::memory_order_relaxed);
        while (done < frames) {
            int64_t got = stream_->read(pos_, frames - done, out + 2 * done);
            done += int(got);
            pos_ += got;
            if (done == frames) break;
            // A streamed clip still decoding: play silence and wait for it at the same place.
            if (!stream_->atEnd(pos_)) break;
            // With 512 frames wanted and 200 left in a looping clip, the cursor rewinds and the
            // next read asks for 312 frames at out + 400. An empty clip is at its end with the
            // cursor still 0, so without the second test this loop would never finish.
            if (looping && pos_ > 0) {
                pos_ = 0;
                stream_->reposition(0);
                continue;
            }
            playing_ = false;
            pos_ = 0;
            stream_->reposition(0);
            break;
        }
        playing.store(playing_, std::memory_order_release);
        position.store(pos_, std::memory_order_release);
    }
    // Frames not filled become silence, and the ring and taps still get the full buffer, even from
    // a stopped voice.
    std::memset(out + 2 * done, 0, sizeof(float) * 2 * size_t(frames - done));
    float v = std::clamp(volume.load(std::memory_order_relaxed), 0.0f, 1.0f);
    if (v != 1.0f)
        for (int i = 0; i < 2 * done; ++i) out[i] *= v;
    ring.write(out, frames);
    taps.call(out, frames, 2);
}

}  // namespace qelt
