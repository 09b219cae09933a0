/*
 * Carries a song request from unsent through sent to done or given up, with every change of state
 * made under one mutex. Sending either opens the clip or, for an address with no file path, stores
 * an empty clip and an error. Awaiting comes down to settle(): await_ready() blocks in it when no
 * device runs, otherwise the suspended routine's condition calls it with a zero wait.
 */
#include "platform/audio/MediaRequest.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/audio/AudioEngine.h"
#include "platform/engine/FileAddress.h"
#include "platform/engine/Log.h"

namespace qelt {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct MediaRequest::Impl {
    mutable std::mutex mutex;
    bool sent = false;
    bool gaveUp = false;
    // Set by send() alone; the time limit in settle() counts from here, not from the first wait.
    Clock::time_point sentAt;
    // Null until send() and not replaced afterwards, so settle() can wait on a copy without the
    // lock.
    std::shared_ptr<AudioClip> clip;
    std::string error;
};

bool MediaRequest::Completion::await_ready() {
    if (request_->isDone()) return true;
    if (AudioEngine::instance().deviceRunning()) return false;
    return request_->settle(AudioClip::kDecoderWaitSeconds);
}

void MediaRequest::Completion::await_suspend(Routine::Handle h) {
    // The condition holds its own reference, so the request stays alive while the routine is
    // suspended.
    h.promise().wait = {WaitKind::Until, 0, 0, [request = request_] { return request->settle(0); }};
}

std::shared_ptr<MediaRequest> MediaRequest::audioClip(std::string url, AudioType type, bool streamed) {
    return std::make_shared<MediaRequest>(Token{}, std::move(url), type, streamed);
}

MediaRequest::MediaRequest(Token, std::string url, AudioType type, bool streamed)
    : url_(std::move(url)), type_(type), streamed_(streamed), impl_(std::make_unique<Impl>()) {
    path_ = pathInFileAddress(url_).value_or("");
}

MediaRequest::~MediaRequest() = default;

void MediaRequest::send() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->sent) return;
    impl_->sent = true;
    impl_->sentAt = Clock::now();
    if (path_.empty()) {
        impl_->error = "not a file address";
        Log::error("cannot read song: not a file address: " + url_);
        // A bad address still gets a clip, so settle() and clip() can use it after send() without
        // a null check.
        impl_->clip = AudioClip::empty(url_, impl_->error);
        return;
    }
    impl_->clip = AudioClip::openStreamed(path_);
}

bool MediaRequest::isDone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->gaveUp || (impl_->clip && impl_->clip->isReady());
}

bool MediaRequest::settle(double seconds) {
    send();
    std::shared_ptr<AudioClip> clip;
    double waited = 0;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->gaveUp) return true;
        clip = impl_->clip;
        waited = std::chrono::duration<double>(Clock::now() - impl_->sentAt).count();
    }
    // No lock is held while waiting: the decoder thread never needs one of the request's.
    const double left = AudioClip::kDecoderWaitSeconds - waited;
    // With 3 s left, a call with 0 s returns false below, while one with 5 s waits 3 s and then
    // gives up.
    if (clip->isReady() || (left > 0 && clip->waitUntilReady(std::min(seconds, left)))) return true;
    if (left > seconds) return false;
    std::lock_guard lock(impl_->mutex);
    // Another caller may have given up while the lock was free; checking again keeps it to one log
    // line.
    if (!impl_->gaveUp) {
        impl_->gaveUp = true;
        impl_->error =
            "no sound from its decoder within " + std::to_string(int(AudioClip::kDecoderWaitSeconds)) + " s";
        Log::error("cannot read song: " + impl_->error + ": " + path_);
    }
    return true;
}

std::shared_ptr<AudioClip> MediaRequest::clip() {
    send();
    std::lock_guard lock(impl_->mutex);
    if (impl_->gaveUp && !streamed_) return AudioClip::empty(impl_->clip->name(), impl_->error);
    if (streamed_ || impl_->clip->isReady()) return impl_->clip;
    return nullptr;
}

std::string MediaRequest::error() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->error.empty()) return impl_->error;
    if (impl_->clip && impl_->clip->failed()) return "the file did not decode";
    return {};
}

std::string MediaRequest::toString() const {
    return "qelt.MediaRequest";
}

}  // namespace qelt
