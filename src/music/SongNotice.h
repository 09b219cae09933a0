#pragma once
// Says on screen, for a moment, that the song the player was given cannot be played: "Can't play
// <name>: <reason>". It watches the player rather than the pick, so every way a song reaches the
// player (a row of the song list, LoadSong) is covered, and each failed clip is said once.
#include <memory>

#include "platform/engine/Ref.h"
#include "shell/Notice.h"

namespace qelt {

class AudioClip;
class AudioSource;

class SongNotice : public Notice {
  public:
    Ref<AudioSource> player;

    void onFrame() override;
    using Notice::Say;
    // Puts up "Can't play <name>: <reason>" for a failed clip now, said before or not.
    void Say(const AudioClip& clip);

  private:
    std::weak_ptr<AudioClip> said_;
};

}  // namespace qelt
