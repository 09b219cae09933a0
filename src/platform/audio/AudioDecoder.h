#pragma once
// Decodes one audio file with FFmpeg into 48 000 Hz stereo float frames, piece by piece.
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace qelt {

class AudioDecoder {
  public:
    // Receives interleaved stereo frames; the pointer is valid only during the call.
    using Sink = std::function<void(const float* interleaved, int frames)>;

    // A stop request on `stop` ends a read that blocks (a slow disk) as if the file ended there.
    explicit AudioDecoder(std::string path, std::stop_token stop = {});
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens the file and its audio decoder; false with error() set when it cannot. Only a regular
    // file is opened: a named pipe or a device could block for ever.
    bool open();
    // Decodes the next packet into `sink`; false once the file is read through (after flushing).
    bool decodeNext(const Sink& sink);
    // Why open() failed, in words for the user ("not an audio file").
    const std::string& error() const { return error_; }
    // Length from the container's header, in output frames; 0 when unknown.
    int64_t estimatedFrames() const { return estimatedFrames_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::string error_;
    int64_t estimatedFrames_ = 0;
};

}  // namespace qelt
