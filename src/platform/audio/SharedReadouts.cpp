/*
 * Computes a spectrum once for each source, bin count and window in a frame, and hands every
 * caller a view of the stored values. Both public calls build a Key and go through read(), which
 * finds or adds the entry and recomputes it only when its frame stamp is out of date. The cache is
 * one static object without a lock, so calls must not overlap.
 */
#include "platform/audio/SharedReadouts.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/engine/FrameClock.h"

namespace qelt {
namespace {

struct Key {
    const AudioVoice* voice;  // nullptr: the listener
    int bins;
    FftWindow window;
    bool operator==(const Key&) const = default;
};

struct Entry {
    Key key;
    // The starting value matches no real frame, so the first read computes.
    uint64_t frame = UINT64_MAX;
    // Counted by FrameClock even when `frame` holds a mixer count, so the two must not be
    // compared.
    unsigned long long lastUsedFrame = 0;
    std::vector<float> values;
};

// Entries not asked for in this many frames are dropped when a new read-out is added.
constexpr unsigned long long kForgetAfterFrames = 300;

struct Cache {
    std::vector<std::unique_ptr<Entry>> entries;  // pointers, so spans survive growth
    unsigned long long computed = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Without a device the stamp follows the mixer, so values are recomputed once more audio has been
// mixed.
uint64_t currentFrame() {
    AudioEngine& audio = AudioEngine::instance();
    return audio.deviceRunning() ? FrameClock::frameCount() : audio.mixedFrames();
}

Entry& entryFor(const Key& key) {
    Cache& c = cache();
    for (auto& e : c.entries)
        if (e->key == key) return *e;
    const unsigned long long now = FrameClock::frameCount();
    // An entry last used at frame 100 stays at 400 and goes at 401; spans into it end with it.
    std::erase_if(c.entries, [now](const auto& e) { return now - e->lastUsedFrame > kForgetAfterFrames; });
    c.entries.push_back(std::make_unique<Entry>(Entry{key}));
    c.entries.back()->values.assign(size_t(key.bins), 0.0f);
    return *c.entries.back();
}

std::span<const float> read(const Key& key) {
    if (key.bins < 1) return {};
    Entry& e = entryFor(key);
    e.lastUsedFrame = FrameClock::frameCount();
    const uint64_t frame = currentFrame();
    if (e.frame != frame) {
        AudioEngine& audio = AudioEngine::instance();
        if (key.voice)
            audio.voiceSpectrum(*key.voice, e.values.data(), key.bins, 0, key.window);
        else
            audio.spectrum(e.values.data(), key.bins, 0, key.window);
        e.frame = frame;
        ++cache().computed;
    }
    return e.values;
}

}  // namespace

std::span<const float> SharedReadouts::audible(int bins, FftWindow window) {
    return read({nullptr, bins, window});
}

std::span<const float> SharedReadouts::voice(const AudioVoice& voice, int bins, FftWindow window) {
    return read({&voice, bins, window});
}

unsigned long long SharedReadouts::computed() {
    return cache().computed;
}

}  // namespace qelt
