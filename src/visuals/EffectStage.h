#pragma once
// The space in which the band spheres and the sample line lay themselves out: their node's parent's
// (the effect's stage). At a scene's top level that is the world; under a picture canvas it is the
// canvas' own space, so the layout travels with the picture into the camera's view and the recording.
#include "platform/engine/Math.h"

namespace qelt {

class Node;

namespace stage {

// Where `n` is in the space of `stageOf`'s parent.
Vec3 position(const Node& stageOf, const Node& n);
// Moves `n` so that it is at `p` in that space.
void place(const Node& stageOf, Node& n, Vec3 p);
// The world position of `p` in that space.
Vec3 toWorld(const Node& stageOf, Vec3 p);

}  // namespace stage
}  // namespace qelt
