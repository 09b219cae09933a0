#pragma once
// A camera on a node: looks down the node's +z with y up, perspective with a vertical field of view.
//   { "type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 1000,
//     "clearColor": "#000000", "clearFlags": "SolidColor", "depth": 0 }
// The main camera is the first running Camera on a node tagged "MainCamera".
#include "platform/engine/Component.h"
#include "platform/engine/FieldTraits.h"
#include "platform/render/CameraView.h"

namespace qelt {

// SolidColor clears to clearColor before drawing; Nothing draws over what earlier cameras drew.
enum class CameraClearFlags { SolidColor, Nothing };

template <>
struct FieldTraits<CameraClearFlags> : PlainFieldTraits<CameraClearFlags> {
    static void read(const nlohmann::json& j, CameraClearFlags& v, FieldContext& ctx) {
        std::string s = j.is_string() ? j.get<std::string>() : "";
        if (s == "SolidColor")
            v = CameraClearFlags::SolidColor;
        else if (s == "Nothing" || s == "Depth")
            v = CameraClearFlags::Nothing;
        else
            ctx.fail("expected \"SolidColor\" or \"Nothing\"");
    }
    static nlohmann::json dump(const CameraClearFlags& v) {
        return v == CameraClearFlags::SolidColor ? "SolidColor" : "Nothing";
    }
};

class Camera : public Component {
  public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color clearColor{0, 0, 0, 1};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0;  // cameras draw in increasing depth

    // The scene's main camera (node tagged "MainCamera"), or nullptr.
    static Camera* main();
    // What this camera sees for a target of width x height pixels.
    CameraView view(int pixelWidth, int pixelHeight) const;
    // The view for the screen's size.
    CameraView screenView() const;
};

}  // namespace qelt
