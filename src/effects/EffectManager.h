#pragma once
// The picture filter switcher: one operation per filter. Each writes its log line, switches off every
// one of the fourteen filter components on MainObj that it does not use (in the switch order), then
// switches on its own one or two, so exactly one filter shows at a time. Called by the filter buttons;
// `Cl` is the button's text and is not read.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

// clang-format off
// Operation, log line, then the components it switches on, in that order.
#define QELT_FILTER_CATALOGUE(X) \
    X(BwZoom, "BWZoom", "ZoomBeat", "ToneEffect") \
    X(BlackAndwhite, "b&w", "ToneEffect") \
    X(Solo, "Solo") \
    X(AirWaves, "AirWaves", "WaveFilter") \
    X(Jelly, "jelly", "JellyFilter") \
    X(Water, "water", "WaterFilter") \
    X(WaterDeluxe, "WaterDeluxe", "WaterDeluxeFilter") \
    X(Skycloud, "SkyCloud") \
    X(Grediant, "grediant", "GradientEffect") \
    X(metal, "Metal", "MetalFilter") \
    X(LightningBolt, "Lightball", "LightningBoltFilter") \
    X(Grass, "Grass", "GrassFilter") \
    X(Ghost, "Ghost", "GhostFilter") \
    X(ColourChanger, "ColourChanger", "ColorChangeFilter") \
    X(Zoom, "Zoom", "ZoomBeat")
// clang-format on

namespace qelt {

class EffectManager : public Component {
  public:
    // The fourteen components on MainObj, in the order every operation switches them.
    static constexpr std::array<std::string_view, 14> kSwitchOrder{
        "SpeakerPulse",        "FlipEffect",  "GradientEffect",    "ZoomBeat",         "ToneEffect",
        "JellyFilter",         "WaterFilter", "WaterDeluxeFilter", "WaveFilter",       "MetalFilter",
        "LightningBoltFilter", "GrassFilter", "GhostFilter",       "ColorChangeFilter"};

    Ref<Node> MainObj;  // the main picture object

    // Writes the filter's log line and switches the fourteen components. `Cl` is not read.
#define QELT_FILTER_OPERATION(operation, logLine, ...) void operation(const std::string& Cl);
    QELT_FILTER_CATALOGUE(QELT_FILTER_OPERATION)
#undef QELT_FILTER_OPERATION

    // The fifteen filters in button order: operation, log line, the components it switches on.
    struct Filter {
        std::string_view operation, logLine;
        std::vector<std::string_view> on;
    };
    static const std::array<Filter, 15> kFilters;

  private:
    // Logs `line`, then switches the components: off unless listed in `on`, then those of `on` in order.
    void show(std::string_view line, std::initializer_list<std::string_view> on);
    Component& component(std::string_view typeName) const;
};

}  // namespace qelt
