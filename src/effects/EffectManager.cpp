#include "effects/EffectManager.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"

namespace qelt {

QELT_COMPONENT(EffectManager, t) {
    t.field("MainObj", &EffectManager::MainObj);
    t.op("BwZoom", &EffectManager::BwZoom);
    t.op("BlackAndwhite", &EffectManager::BlackAndwhite);
    t.op("Solo", &EffectManager::Solo);
    t.op("AirWaves", &EffectManager::AirWaves);
    t.op("Jelly", &EffectManager::Jelly);
    t.op("Water", &EffectManager::Water);
    t.op("WaterDeluxe", &EffectManager::WaterDeluxe);
    t.op("Skycloud", &EffectManager::Skycloud);
    t.op("Grediant", &EffectManager::Grediant);
    t.op("metal", &EffectManager::metal);
    t.op("LightningBolt", &EffectManager::LightningBolt);
    t.op("Grass", &EffectManager::Grass);
    t.op("Ghost", &EffectManager::Ghost);
    t.op("ColourChanger", &EffectManager::ColourChanger);
    t.op("Zoom", &EffectManager::Zoom);
}

Component& EffectManager::component(std::string_view typeName) const {
    Node& picture = *MainObj;
    Component* c = picture.getComponent(typeName);
    if (!c) throw MissingReference("no " + std::string(typeName) + " on " + picture.path());
    return *c;
}

void EffectManager::show(std::string_view line, std::initializer_list<std::string_view> on) {
    Log::info(line);
    for (std::string_view type : kSwitchOrder)
        if (std::find(on.begin(), on.end(), type) == on.end()) component(type).setEnabled(false);
    for (std::string_view type : on) component(type).setEnabled(true);
}

void EffectManager::BwZoom(const std::string&) {
    show("BWZoom", {"ZoomBeat", "ToneEffect"});
}
void EffectManager::BlackAndwhite(const std::string&) {
    show("b&w", {"ToneEffect"});
}
void EffectManager::Solo(const std::string&) {
    show("Solo", {});
}
void EffectManager::AirWaves(const std::string&) {
    show("AirWaves", {"WaveFilter"});
}
void EffectManager::Jelly(const std::string&) {
    show("jelly", {"JellyFilter"});
}
void EffectManager::Water(const std::string&) {
    show("water", {"WaterFilter"});
}
void EffectManager::WaterDeluxe(const std::string&) {
    show("WaterDeluxe", {"WaterDeluxeFilter"});
}
void EffectManager::Skycloud(const std::string&) {
    show("SkyCloud", {});
}
void EffectManager::Grediant(const std::string&) {
    show("grediant", {"GradientEffect"});
}
void EffectManager::metal(const std::string&) {
    show("Metal", {"MetalFilter"});
}
void EffectManager::LightningBolt(const std::string&) {
    show("Lightball", {"LightningBoltFilter"});
}
void EffectManager::Grass(const std::string&) {
    show("Grass", {"GrassFilter"});
}
void EffectManager::Ghost(const std::string&) {
    show("Ghost", {"GhostFilter"});
}
void EffectManager::ColourChanger(const std::string&) {
    show("ColourChanger", {"ColorChangeFilter"});
}
void EffectManager::Zoom(const std::string&) {
    show("Zoom", {"ZoomBeat"});
}

}  // namespace qelt
