#pragma once
// Sizes its node to what its content needs: the layout group on the node (a list grows with its rows),
// else its graphic (a text's measured size).
//   { "type": "ContentSizeFitter", "horizontalFit": "Unconstrained", "verticalFit": "PreferredSize" }
#include "platform/engine/Component.h"
#include "platform/ui/UiFields.h"

namespace qelt {

enum class FitMode { Unconstrained, MinSize, PreferredSize };
template <>
struct EnumNames<FitMode> {
    static constexpr std::array<std::pair<const char*, FitMode>, 3> values{
        {{"Unconstrained", FitMode::Unconstrained},
         {"MinSize", FitMode::MinSize},
         {"PreferredSize", FitMode::PreferredSize}}};
};

class ContentSizeFitter : public Component {
  public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    // Resizes the node now.
    void fit();
};

}  // namespace qelt
