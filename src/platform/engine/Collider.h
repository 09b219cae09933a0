#pragma once
// A collision shape on a node, for hit tests against what a scene moves (the engine runs no physics
// simulation: nothing pushes a node with a collider). BoxCollider and SphereCollider are its kinds.
#include "platform/engine/Component.h"

namespace qelt {

class Collider : public Component {};

}  // namespace qelt
