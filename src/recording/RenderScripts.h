#pragma once
// Hands each finished recording to the native plug-in, which does with it what the phone needs.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class RenderScripts : public Component {
  public:
    static Ref<RenderScripts> Instance;

    void onCreate() override;
    // `path`: the video's "file://" location.
    void RenderVideo(const std::string& path);
};

}  // namespace qelt
