#pragma once
// Decodes a video file for the in-app player: frames by time into premultiplied ARGB32 buffers
// (Cairo's format), and the sound track as 48 kHz stereo float.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qelt {

class VideoDecoder {
  public:
    static constexpr int kAudioRate = 48000;  // Hz of decodeAudio()
    static constexpr int kAudioChannels = 2;  // interleaved channels of decodeAudio()

    // Open `path`. On failure one log line says why and failed() is true.
    explicit VideoDecoder(const std::string& path);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool failed() const;
    // Why it failed, as logged ("not a video file"); empty when open.
    const std::string& error() const;
    int width() const;   // pixels
    int height() const;  // pixels
    double durationSeconds() const;
    double frameRate() const;  // frames per second
    bool hasAudio() const;

    // Write the frame shown at `seconds` into `pixels` (width() x height(), rows `strideBytes`
    // apart, opaque). Playing forward decodes on; going back or far ahead seeks. Past the end the
    // last frame is shown. False when nothing could be decoded.
    bool frameAt(double seconds, uint32_t* pixels, int strideBytes);
    // The whole sound track, resampled to kAudioRate, kAudioChannels interleaved; empty without one.
    std::vector<float> decodeAudio();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelt
