/*
 * Drives a VideoDecoder from engine time and writes its frames into a texture. prepare() creates
 * the decoder, and its presence is what makes the player prepared. While playing, onFrame()
 * advances the time and showFrame() fetches the matching picture; seek() and stop() use the same
 * path without needing playback.
 */
#include "platform/media/VideoPlayer.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/FileAddress.h"
#include "platform/engine/Time.h"
#include "platform/media/VideoDecoder.h"
#include "platform/render/Texture.h"

namespace qelt {

QELT_COMPONENT(VideoPlayer, t) {
    t.field("url", &VideoPlayer::url);
    t.field("isLooping", &VideoPlayer::isLooping);
    t.field("audioOutput", &VideoPlayer::audioOutput);
    t.op("Prepare", &VideoPlayer::prepare);
    t.op("Play", &VideoPlayer::play);
    t.op("Pause", &VideoPlayer::pause);
    t.op("Stop", &VideoPlayer::stop);
}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::onCreate() {
    texture_ = Texture::create(1, 1);
}

void VideoPlayer::prepare() {
    // Once prepared, the decoder stays for the player's lifetime, so a later change of `url` does
    // not open another file.
    if (isPrepared()) return;
    const std::string path = pathInFileAddress(url).value_or(url);
    auto decoder = std::make_unique<VideoDecoder>(path);
    error_ = decoder->error();
    if (decoder->failed()) return;
    // Covers a prepare() that comes before onCreate().
    if (!texture_) texture_ = Texture::create(1, 1);
    texture_->reinitialize(decoder->width(), decoder->height());
    decoder_ = std::move(decoder);
    time_ = 0;
    showFrame();
    // The whole sound track is decoded within this call, so a long video holds up the caller here.
    if (AudioSource* out = audioOutput.get(); out && decoder_->hasAudio()) {
        const size_t slash = path.rfind('/');
        out->setClip(AudioClip::fromSamples(path.substr(slash == std::string::npos ? 0 : slash + 1),
                                            decoder_->decodeAudio(), AudioClip::kChannels));
    }
}

bool VideoPlayer::isPrepared() const {
    return decoder_ != nullptr;
}

double VideoPlayer::length() const {
    return decoder_ ? decoder_->durationSeconds() : 0;
}

void VideoPlayer::play() {
    prepare();
    // A failed prepare() leaves the player stopped, with the reason in error().
    playing_ = isPrepared();
}

void VideoPlayer::pause() {
    playing_ = false;
}

void VideoPlayer::stop() {
    playing_ = false;
    time_ = 0;
    if (decoder_) showFrame();
}

void VideoPlayer::seek(double seconds) {
    if (!decoder_) return;
    time_ = std::clamp(seconds, 0.0, decoder_->durationSeconds());
    showFrame();
}

void VideoPlayer::onFrame() {
    if (!playing_ || !decoder_) return;
    time_ += Time::deltaTime();
    if (time_ >= decoder_->durationSeconds()) {
        if (isLooping) {
            // The overshoot is dropped: reaching 10.02 s in a 10 s video restarts at 0, not 0.02.
            time_ = 0;
        } else {
            time_ = decoder_->durationSeconds();
            playing_ = false;
        }
    }
    showFrame();
}

void VideoPlayer::onDisable() {
    playing_ = false;
}

// Needs decoder_ to be set, which callers check first. The texture is marked changed just when new
// pixels were written.
void VideoPlayer::showFrame() {
    if (decoder_->frameAt(time_, texture_->argb(), texture_->stride())) texture_->markChanged();
}

}  // namespace qelt
