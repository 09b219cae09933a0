#pragma once
// Eases a UI rectangle's scale toward 1.5 while the class-wide zoom flag is set (by the snare
// reactor's beetzoomer) and back toward 1 otherwise.
//   { "type": "ZoomBeat", "mainImag": "#mainImage" }
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class ZoomBeat : public Component {
  public:
    // The zoom flag, one for the whole class.
    static bool Zoom;

    Ref<Node> mainImag;

    void onStart() override;
    void onFrame() override;
};

}  // namespace qelt
