#pragma once
// An asynchronous request for an audio clip from a "file://" address. The path is everything
// after "file://", taken as it stands: no percent-decoding, so "#", "%", spaces and any script in
// a file name work ("file:///x" is "/x"). Both kinds give a streamed clip (memory does not grow
// with the song); a whole request is done once the clip can play from its start.
//   auto request = MediaRequest::audioClip("file://" + path, AudioType::MPEG, false);
//   auto loaded = request->completion();  // a named awaitable
//   co_await loaded;
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Routine.h"

namespace qelt {

// What the caller says the file holds; decoding ignores it and lets FFmpeg look at the file.
enum class AudioType { Unknown, MPEG, WAV };

class MediaRequest : public std::enable_shared_from_this<MediaRequest> {
    struct Token {};

  public:
    // Resumes a routine once the request is done. Without an output device (the fixed-step clock,
    // where the frame loop pulls the mixer) it waits for the decoder at once, so a run resumes on
    // the same frame every time. Either way the wait ends after AudioClip::kDecoderWaitSeconds
    // with a log line, and the request then gives an empty clip.
    class Completion {
      public:
        explicit Completion(std::shared_ptr<MediaRequest> request) : request_(std::move(request)) {}
        bool await_ready();
        void await_suspend(Routine::Handle h);
        void await_resume() const noexcept {}

      private:
        std::shared_ptr<MediaRequest> request_;
    };

    // A request for `url` as a streamed clip (playable at once) or a whole one (given once done).
    static std::shared_ptr<MediaRequest> audioClip(std::string url, AudioType type, bool streamed);

    MediaRequest(Token, std::string url, AudioType type, bool streamed);
    ~MediaRequest();
    MediaRequest(const MediaRequest&) = delete;
    MediaRequest& operator=(const MediaRequest&) = delete;

    // Starts loading; a second call does nothing.
    void send();
    // True once the clip can play from its start, or the request has failed or given up.
    bool isDone() const;
    // Sends the request and waits up to `seconds` for it to be done; once the decoder has had
    // AudioClip::kDecoderWaitSeconds since sending, gives up with one log line. Returns isDone().
    bool settle(double seconds);
    // The awaitable of this request; keep it in a named variable while awaiting.
    Completion completion() { return Completion(shared_from_this()); }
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
