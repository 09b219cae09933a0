#pragma once
// Clips the graphics below its node to its rect (its bounds, axis-aligned in the canvas): every item
// they draw (images of any type, raw images, text) is cut exactly at the edge by the rasterizer, also on
// camera-space and world-space canvases, where the cut follows the canvas plane. Nested masks cut to
// their overlap; graphics wholly outside are not drawn.
//   { "type": "RectMask2D" }
#include "platform/engine/Component.h"

namespace qelt {

class RectMask2D : public Component {};

}  // namespace qelt
