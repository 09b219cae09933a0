#pragma once
// Says on screen, for a moment, that the song the player was given cannot be played: "Can't play
// <name>: <reason>". It watches the player rather than the pick, so every way a song reaches the
// player (a row of the song list, LoadSong) is covered, and each failed clip is said once.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class AudioClip;
class AudioSource;
class Text;

class SongNotice : public Component {
  public:
    Ref<AudioSource> player;
    Ref<Node> box;      // shown while the notice is up
    Ref<Text> message;  // inside `box`
    float shownSeconds = 3;

    void onFrame() override;
    // Puts up "Can't play <name>: <reason>" for a failed clip now, said before or not.
    void Say(const AudioClip& clip);
    // Takes the notice down.
    void Hide();

  private:
    std::weak_ptr<AudioClip> said_;
};

}  // namespace qelt
