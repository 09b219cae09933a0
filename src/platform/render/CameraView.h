#pragma once
// What a camera sees: a perspective view looking down its local +z with y up.
// Screen coordinates are pixels with the origin at the bottom-left of the viewport, y up.
#include "platform/engine/Math.h"

namespace qelt {

struct CameraView {
    Vec3 position{0, 0, 0};
    Quat rotation;
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    Color clearColor{0, 0, 0, 1};
    float depth = 0;  // drawing order among cameras, lower first
    int pixelWidth = 720, pixelHeight = 1280;

    float aspect() const { return pixelHeight > 0 ? float(pixelWidth) / float(pixelHeight) : 1.0f; }
    // World to camera space.
    Mat4 view() const;
    // Camera space to clip space.
    Mat4 projection() const;
    Mat4 viewProjection() const { return projection() * view(); }
    // Screen pixels (x, y) of a world point; z is its depth along the view axis in world units (<= 0 behind).
    Vec3 worldToScreen(Vec3 world) const;
    // The world point at screen pixel (x, y) and depth z along the view axis.
    Vec3 screenToWorld(Vec3 screen) const;
    // Pixels covered by one world unit at depth z (the perspective scale).
    float pixelsPerUnitAt(float z) const;
    // Depth along the view axis of a world point.
    float depthOf(Vec3 world) const;
    // Unit vector the camera looks along.
    Vec3 forward() const { return rotation.rotate({0, 0, 1}); }
};

}  // namespace qelt
