/*
 * Converts between world space, camera space and pixels for one camera snapshot, with perspective
 * scaling based on pixelsPerUnitAt().
 */
#include "platform/render/CameraView.h"

namespace qelt {

Mat4 CameraView::view() const {
    return Mat4::trs(position, rotation, {1, 1, 1}).inverseAffine();
}

Mat4 CameraView::projection() const {
    return Mat4::perspective(fieldOfView, aspect(), nearClip, farClip);
}

Vec3 CameraView::worldToScreen(Vec3 world) const {
    Vec3 c = rotation.inverse().rotate(world - position);
    float f = pixelsPerUnitAt(1);
    // Avoids dividing by a depth near 0. Otherwise, with f = 540 on a 1920-wide target,
    // camera-space x 1 at depth 2 lands at 960 + 270 = 1230.
    if (std::fabs(c.z) < 1e-6f) return {pixelWidth * 0.5f, pixelHeight * 0.5f, c.z};
    return {pixelWidth * 0.5f + c.x * f / c.z, pixelHeight * 0.5f + c.y * f / c.z, c.z};
}

// Undoes worldToScreen(); screen.z is the depth along the view direction, so (1230 - 960) * 2 /
// 540 gives x 1 again.
Vec3 CameraView::screenToWorld(Vec3 screen) const {
    float f = pixelsPerUnitAt(1);
    Vec3 c{(screen.x - pixelWidth * 0.5f) * screen.z / f, (screen.y - pixelHeight * 0.5f) * screen.z / f,
           screen.z};
    return rotation.rotate(c) + position;
}

float CameraView::pixelsPerUnitAt(float z) const {
    float f = pixelHeight * 0.5f / std::tan(fieldOfView * kDegToRad * 0.5f);
    return z > 1e-6f ? f / z : f / 1e-6f;
}

float CameraView::depthOf(Vec3 world) const {
    return dot(world - position, forward());
}

}  // namespace qelt
