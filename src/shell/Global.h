#pragma once
// Holds the texture of the theme pictures last set by the editor's gallery load, for the whole run
// of the app (it outlives reloads of the main scene).
#include <memory>

#include "platform/engine/Component.h"
#include "platform/render/Texture.h"

namespace qelt {

class Global : public Component {
  public:
    static std::shared_ptr<Texture> CurrantTexture;
};

}  // namespace qelt
