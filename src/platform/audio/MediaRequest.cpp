#include "platform/audio/MediaRequest.h"

#include <mutex>

#include "platform/engine/Log.h"

namespace qelt {
namespace {

constexpr std::string_view kFileScheme = "file://";

}  // namespace

struct MediaRequest::Impl {
    std::mutex mutex;
    bool sent = false;
    std::shared_ptr<AudioClip> clip;
    std::string error;
};

std::shared_ptr<MediaRequest> MediaRequest::audioClip(std::string url, AudioType type, bool streamed) {
    return std::make_shared<MediaRequest>(Token{}, std::move(url), type, streamed);
}

MediaRequest::MediaRequest(Token, std::string url, AudioType type, bool streamed)
    : url_(std::move(url)), type_(type), streamed_(streamed), impl_(std::make_unique<Impl>()) {
    if (url_.starts_with(kFileScheme)) path_ = url_.substr(kFileScheme.size());
}

MediaRequest::~MediaRequest() = default;

void MediaRequest::send() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->sent) return;
    impl_->sent = true;
    if (path_.empty()) {
        impl_->error = "not a file address";
        Log::error("cannot read song: not a file address: " + url_);
        impl_->clip = AudioClip::empty(url_);
        return;
    }
    // Both kinds decode on the clip's own thread; a whole request only hides the clip until done.
    impl_->clip = AudioClip::openStreamed(path_);
}

bool MediaRequest::isDone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->clip && impl_->clip->isComplete();
}

std::shared_ptr<AudioClip> MediaRequest::clip() {
    send();
    std::lock_guard lock(impl_->mutex);
    if (streamed_ || impl_->clip->isComplete()) return impl_->clip;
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
