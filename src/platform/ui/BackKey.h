#pragma once
// The back key closes one thing a press: whatever is on top of the screen, as a phone's back closes
// only what is in front. Components that act on it listen while they run; in a frame the key went
// down, it goes to the listener on top: the one on the canvas drawn last (highest sorting order),
// and of those the one that began listening last.
//   class Dialog : public BackKeyHandler { void onBack() override { Close(); } };
#include "platform/engine/Component.h"

namespace qelt {

class BackKey {
  public:
    static void listen(const Component& handler);
    static void stopListening(const Component& handler);
    // True in the frame the back key went down, for the listener that was on top when it went down.
    static bool pressedFor(const Component& handler);
};

// A component that acts on the back key: it listens while it runs, and its onBack runs in the frame
// the key went down when it is on top.
class BackKeyHandler : public Component {
  public:
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

  protected:
    virtual void onBack() = 0;
};

}  // namespace qelt
