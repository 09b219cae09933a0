#pragma once
// Decoded audio: always 48 000 Hz, stereo, float. Whole clips are decoded before they are returned.
// A streamed clip keeps only its first kHeadFrames in memory, decoded on a thread of its own; each
// voice that plays it reads on from there through a ClipStream of its own, a few seconds ahead, so
// an hour-long song costs what a short one does.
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
    // What a streamed clip keeps from its start: about 5.5 s, so a short song lives wholly in
    // memory and a restart from the top plays at once.
    static constexpr int64_t kHeadFrames = int64_t(1) << 18;
    // The longest anything waits for a decoder before it logs the song and goes on without it.
    static constexpr double kDecoderWaitSeconds = 10;

    // What a look at the start of a file found, without keeping its sound.
    struct Probe {
        std::string error;   // empty when the file decodes
        int64_t frames = 0;  // frames decoded (at most the limit asked for)
        bool ended = false;  // the file ended within the limit, so `frames` is its length
    };
    // Decodes at most the first `maxFrames` of `path`, keeping nothing. Writes no log line.
    static Probe probe(const std::string& path, int64_t maxFrames);

    // Decodes `path` at once. A file that does not decode gives an empty clip and one log line.
    static std::shared_ptr<AudioClip> loadWhole(const std::string& path);
    // Starts decoding the head of `path` on a thread of its own and returns at once.
    static std::shared_ptr<AudioClip> openStreamed(const std::string& path);
    // A clip of generated sound: `interleaved` holds frames of `channels` (1 or 2) samples at 48 kHz.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, const std::vector<float>& interleaved,
                                                  int channels);
    // A clip with no samples (plays as silence and stops); failed, for `reason` when one is given.
    static std::shared_ptr<AudioClip> empty(std::string name, std::string reason = {});

    explicit AudioClip(Token, std::string name, std::string path);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // File name without its extension, or the name given.
    const std::string& name() const { return name_; }
    // The file a streamed clip reads; empty for other clips.
    const std::string& path() const { return path_; }
    // The clip's length once isComplete(); before that, the frames decoded into memory so far.
    int64_t lengthFrames() const;
    // lengthFrames() in seconds.
    double lengthSeconds() const { return double(lengthFrames()) / kSampleRate; }
    // Length announced by the file's header, in frames (0 when unknown); lengthFrames() once complete.
    int64_t expectedFrames() const;
    // True once the clip's end is known: decoded whole, a streamed song that fits in its head, one
    // a voice has played to its end, or a file that failed.
    bool isComplete() const;
    // True once playing from the start needs no wait: the head (or all) is decoded, or it failed.
    bool isReady() const;
    // True when the file did not decode, or could no longer be read past the head; the clip is then
    // empty.
    bool failed() const;
    // Why the file did not decode, in words a user can act on ("not an audio file"); empty unless
    // failed().
    std::string error() const;
    // Block until isReady() / isComplete() or `timeoutSeconds` have passed; return that state.
    bool waitUntilReady(double timeoutSeconds) const;
    bool waitUntilComplete(double timeoutSeconds) const;

    // Frames held in memory from the start: all of a whole clip, the head of a streamed one.
    int64_t framesInMemory() const;
    // True for a streamed clip whose file goes on past its head: voices read the rest from it.
    bool streamsPastHead() const;
    // Copies up to `count` frames of those in memory, starting at frame `offset`, into `out`
    // (interleaved stereo) and returns how many were available. Safe from any thread.
    int64_t readFrames(int64_t offset, int64_t count, float* out) const;

    // True when another file now stands under the path of a clip read from a file (renamed onto its
    // name, or written over it) than the one it was read from: what it holds is another song's.
    // False while the clip is not ready, and when nothing is there (a missing file fails the stream).
    bool fileReplaced() const;
    // The reason a clip fails for when its stream finds the file replaced.
    static constexpr const char* kReplacedReason = "the file was replaced since it was read";

    // A voice's stream found the file's end at `frames`: from now on the clip's length is known.
    void noteEnd(int64_t frames);
    // A voice's stream could not open the file again to read past the head (deleted, moved): the
    // clip fails for `reason` as one that never decoded, so nothing takes its head for the song.
    void noteLost(std::string reason);

  private:
    struct Impl;
    // Decodes into memory up to `limit` frames, then marks the clip complete or streamed past its head.
    void decode(int64_t limit, const std::stop_token& stop);
    std::string name_;
    std::string path_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelt
