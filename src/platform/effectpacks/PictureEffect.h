#pragma once
// Base of the picture effects: a component that is a PixelFilter, so while it runs the renderer applies
// its look to the Image (or the Camera) on its node; switching it off shows the picture without it.
// Its clock advances in scaled time, times its own `speed` and the editor's speed control.
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Component.h"
#include "platform/render/PixelFilter.h"

namespace qelt {

class PictureEffect : public Component, public PixelFilter {
  public:
    float speed = 1;

    void onFrame() override;
    // Seconds of the look's own clock.
    double clock() const { return clock_; }

    // Registers the fields every picture effect has.
    template <class T>
    static void describe(TypeBuilder<T>& t) {
        t.template field<float>("speed", &T::speed);
    }

  private:
    double clock_ = 0;
};

}  // namespace qelt
