#pragma once
// An asynchronous request for an audio clip from a "file://" address. The path is everything
// after "file://", taken as it stands: no percent-decoding, so "#", "%", spaces and any script in
// a file name work ("file:///x" is "/x").
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

namespace qelt {

// What the caller says the file holds; decoding ignores it and lets FFmpeg look at the file.
enum class AudioType { Unknown, MPEG, WAV };

class MediaRequest {
    struct Token {};

  public:
    // A request for `url` as a streamed clip (playable while it decodes) or decoded whole.
    static std::shared_ptr<MediaRequest> audioClip(std::string url, AudioType type, bool streamed);

    MediaRequest(Token, std::string url, AudioType type, bool streamed);
    ~MediaRequest();
    MediaRequest(const MediaRequest&) = delete;
    MediaRequest& operator=(const MediaRequest&) = delete;

    // Starts loading; a second call does nothing.
    void send();
    // True once the clip is fully decoded or has failed.
    bool isDone() const;
    // The clip. A streamed request gives it at once (sending the request if needed); a whole one
    // gives it once isDone() and nullptr before.
    std::shared_ptr<AudioClip> clip();
    // Empty, or why the request failed.
    std::string error() const;

    const std::string& url() const { return url_; }
    // The file path in the address; empty when it is not a "file://" address.
    const std::string& path() const { return path_; }
    AudioType audioType() const { return type_; }
    bool streamed() const { return streamed_; }
    // The default text form of the request object, as a class name: "qelt.MediaRequest".
    std::string toString() const;

  private:
    struct Impl;
    std::string url_;
    std::string path_;
    AudioType type_;
    bool streamed_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelt
