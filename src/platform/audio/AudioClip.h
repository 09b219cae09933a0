#pragma once
// Decoded audio: always 48 000 Hz, stereo, float. Whole clips are decoded before they are returned;
// streamed clips decode ahead on their own thread and can be played while that runs.
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace qelt {

class AudioClip {
    struct Token {};

  public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // Decodes `path` at once. A file that does not decode gives an empty clip and one log line.
    static std::shared_ptr<AudioClip> loadWhole(const std::string& path);
    // Starts decoding `path` on a thread of its own and returns at once.
    static std::shared_ptr<AudioClip> openStreamed(const std::string& path);
    // A clip of generated sound: `interleaved` holds frames of `channels` (1 or 2) samples at 48 kHz.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, const std::vector<float>& interleaved,
                                                  int channels);
    // A clip with no samples (plays as silence and stops).
    static std::shared_ptr<AudioClip> empty(std::string name);

    explicit AudioClip(Token, std::string name);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // File name without its extension, or the name given.
    const std::string& name() const { return name_; }
    // Frames decoded so far; the clip's full length once isComplete().
    int64_t lengthFrames() const;
    // lengthFrames() in seconds.
    double lengthSeconds() const { return double(lengthFrames()) / kSampleRate; }
    // Length announced by the file's header, in frames (0 when unknown); lengthFrames() once complete.
    int64_t expectedFrames() const;
    // True once decoding has ended (read through or failed).
    bool isComplete() const;
    // True when the file did not decode; the clip is then empty.
    bool failed() const;
    // Blocks until isComplete() or `timeoutSeconds` have passed; returns isComplete().
    bool waitUntilComplete(double timeoutSeconds) const;

    // Copies up to `count` frames starting at frame `offset` into `out` (interleaved stereo) and
    // returns how many were available. Safe from any thread, also while decoding runs.
    int64_t readFrames(int64_t offset, int64_t count, float* out) const;

  private:
    struct Impl;
    void decode(const std::string& path, const std::stop_token* stop);
    std::string name_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelt
