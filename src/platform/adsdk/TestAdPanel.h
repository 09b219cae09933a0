#pragma once
// The test creative both desktop ad networks show: a full-screen "Test ad" card on an overlay canvas
// of its own (never recorded) naming the network and placement, with a close and a continue control.
//   TestAdPanel::show(TestAdPanel::Network::A, "Interstitial", [] { ... closed ... });
#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/BackKey.h"

namespace qelt {

class Text;

class TestAdPanel : public BackKeyHandler {
  public:
    enum class Network { A, B };
    Ref<Text> network;  // "Network A · Interstitial"

    // Puts a test ad on screen; `closed` runs when it is closed. A test ad already showing is closed
    // first.
    static void show(Network network, const std::string& placement, std::function<void()> closed);
    static bool isShowing();
    // The close control.
    void Close();

  private:
    // The back key closes it too, as it does a phone's full-screen ad.
    void onBack() override;
    std::function<void()> closed_;
};

}  // namespace qelt
