#include "music/SongNotice.h"

#include <filesystem>

#include "platform/audio/AudioSource.h"
#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(SongNotice, t) {
    t.base<Notice>();
    t.field("player", &SongNotice::player);
}

void SongNotice::onFrame() {
    const std::shared_ptr<AudioClip>& clip = player->getClip();
    // On the fixed-step clock the mixer has waited for the decoder before this step, so a failed
    // song is said on the same frame in every run.
    if (!clip || !clip->failed() || clip == said_.lock()) return;
    said_ = clip;
    Say(*clip);
}

void SongNotice::Say(const AudioClip& clip) {
    const std::string name =
        clip.path().empty() ? clip.name() : std::filesystem::path(clip.path()).filename().string();
    Say("Can't play " + name + ": " + clip.error());
}

}  // namespace qelt
