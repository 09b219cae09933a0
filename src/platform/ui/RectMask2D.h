#pragma once
// Clips the graphics below its node to its rect (axis-aligned in the canvas). Images are cut at the
// edge; a text is dropped when it lies wholly outside and otherwise drawn whole.
//   { "type": "RectMask2D" }
#include "platform/engine/Component.h"

namespace qelt {

class RectMask2D : public Component {};

}  // namespace qelt
