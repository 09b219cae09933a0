#pragma once
// The picture filter switcher: one operation per filter. Each writes its log line, switches off every
// one of the fourteen filter components on MainObj that it does not use (in the switch order), then
// switches on its own one or two, so exactly one filter shows at a time. Called by the filter buttons;
// `Cl` is the button's text and is not read.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class EffectManager : public Component {
  public:
    // The fourteen components on MainObj, in the order every operation switches them.
    static constexpr std::array<std::string_view, 14> kSwitchOrder{
        "SpeakerPulse",        "FlipEffect",  "GradientEffect",    "ZoomBeat",         "ToneEffect",
        "JellyFilter",         "WaterFilter", "WaterDeluxeFilter", "WaveFilter",       "MetalFilter",
        "LightningBoltFilter", "GrassFilter", "GhostFilter",       "ColorChangeFilter"};

    Ref<Node> MainObj;  // the main picture object

    void BwZoom(const std::string& Cl);
    void BlackAndwhite(const std::string& Cl);
    void Solo(const std::string& Cl);
    void AirWaves(const std::string& Cl);
    void Jelly(const std::string& Cl);
    void Water(const std::string& Cl);
    void WaterDeluxe(const std::string& Cl);
    void Skycloud(const std::string& Cl);
    void Grediant(const std::string& Cl);
    void metal(const std::string& Cl);
    void LightningBolt(const std::string& Cl);
    void Grass(const std::string& Cl);
    void Ghost(const std::string& Cl);
    void ColourChanger(const std::string& Cl);
    void Zoom(const std::string& Cl);

  private:
    // Logs `line`, then switches the components: off unless listed in `on`, then those of `on` in order.
    void show(std::string_view line, std::initializer_list<std::string_view> on);
    Component& component(std::string_view typeName) const;
};

}  // namespace qelt
