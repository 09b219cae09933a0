/*
 * Runs a video player and an audio source together as one movie player. open() prepares the video
 * and starts both; PlayPause(), Seek() and Close() are registered by name and act on the pair. The
 * video's time is the reference: the sound is moved to it, and refresh() derives the seek bar,
 * time text, label and picture size from the video after each of these changes except closing, and
 * on late frames.
 */
#include "platform/media/MoviePlayerPanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioVoice.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace qelt {

QELT_COMPONENT(MoviePlayerPanel, t) {
    t.field("video", &MoviePlayerPanel::video);
    t.field("frame", &MoviePlayerPanel::frame);
    t.field("sound", &MoviePlayerPanel::sound);
    t.field("seekBar", &MoviePlayerPanel::seekBar);
    t.field("timeText", &MoviePlayerPanel::timeText);
    t.field("playLabel", &MoviePlayerPanel::playLabel);
    t.field("message", &MoviePlayerPanel::message);
    t.op("PlayPause", &MoviePlayerPanel::PlayPause);
    t.op("Seek", &MoviePlayerPanel::Seek);
    t.op("Close", &MoviePlayerPanel::Close);
}

std::string movieClock(double seconds) {
    // Negative times count as 0, and minutes are not split into hours: 75.9 gives "1:15", 3600
    // gives "60:00".
    const long whole = long(std::max(0.0, std::floor(seconds)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", whole / 60, whole % 60);
    return buf;
}

void MoviePlayerPanel::open(const std::string& path) {
    video->url = path;
    video->prepare();
    if (Text* m = message.get()) {
        m->text = video->isPrepared() ? "" : "Can't play this video: " + video->error();
        m->node().setActive(!video->isPrepared());
    }
    frame->texture = video->texture();
    video->play();
    // The sound starts only if the video did, so a video that fails to start stays silent.
    if (video->isPlaying() && sound->getClip()) sound->play();
    refresh();
}

bool MoviePlayerPanel::isPlaying() const {
    return video->isPlaying();
}

double MoviePlayerPanel::time() const {
    return video->time();
}

void MoviePlayerPanel::PlayPause() {
    if (video->isPlaying()) {
        video->pause();
        sound->stop();
    } else {
        // At the end, play starts over.
        if (video->length() > 0 && video->time() >= video->length()) video->seek(0);
        video->play();
        if (sound->getClip()) {
            // Pausing stopped the sound, so its voice is started again and then moved to the
            // video's time.
            sound->voice().play();
            sound->voice().setTime(video->time());
        }
    }
    refresh();
}

void MoviePlayerPanel::Seek(const std::string& value) {
    // Stays 0 when the text is not a number, which seeks to the start.
    float t = 0;
    std::from_chars(value.data(), value.data() + value.size(), t);
    seekTo(std::clamp(double(t), 0.0, 1.0) * video->length());
}

void MoviePlayerPanel::seekTo(double seconds) {
    video->seek(seconds);
    // While paused the sound is left alone; PlayPause() sets its position on resuming.
    if (sound->getClip() && video->isPlaying()) sound->voice().setTime(video->time());
    refresh();
}

void MoviePlayerPanel::Close() {
    video->stop();
    sound->stop();
    // From here FullScreenMovie::panel() treats this player as closed.
    node().setActive(false);
    Engine::instance().destroy(&node());
}

void MoviePlayerPanel::onBack() {
    Close();
}

void MoviePlayerPanel::onLateFrame() {
    if (!video->isPlaying() && sound->isPlaying()) sound->stop();  // the video reached its end
    refresh();
}

void MoviePlayerPanel::refresh() {
    const double length = video->length();
    // An unknown length of 0 puts the bar at the start instead of dividing by it.
    seekBar->setValueWithoutNotify(length > 0 ? float(video->time() / length) : 0.0f);
    timeText->text = movieClock(video->time()) + " / " + movieClock(length);
    playLabel->text = video->isPlaying() ? "Pause" : "Play";
    // The frame as large as the screen allows, its aspect kept; black shows around it.
    const auto& tex = video->texture();
    UiRect* area = frame->node().parent()->rect();
    if (!tex || !area || tex->width() < 2) return;
    const Vec2 room = area->size();
    const float aspect = float(tex->width()) / float(tex->height());
    // A 1280x720 video in a 1080x1920 area is limited by width: 1080 / 1.778 gives a height of
    // about 607.
    const Vec2 fit = room.x / room.y > aspect ? Vec2{room.y * aspect, room.y} : Vec2{room.x, room.x / aspect};
    frame->node().rect()->setSize(fit);
}

}  // namespace qelt
