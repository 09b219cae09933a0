// The filter switcher on the real main scene: which of the fourteen components each operation leaves
// on, whatever was on before, its log line, and what the picture looks like afterwards.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "effects/EffectManager.h"
#include "platform/engine/Node.h"

namespace qelt::test {
namespace {

// One expected outcome: the operation called, the line it logs, and the full set of components on
// afterwards. The log text is kept apart from the name because they often differ; LightningBolt,
// for instance, logs Lightball.
struct Filter {
    const char* op;
    const char* log;
    std::set<std::string> on;
};

// An empty set, as for Solo and Skycloud, means that the operation leaves all the switched
// components off. Tests below pick rows by index (0 BwZoom, 4 Jelly, 9 metal, 13 ColourChanger, 14
// Zoom), so moving a row changes what they test.
const std::vector<Filter> kFilters = {
    {"BwZoom", "BWZoom", {"ZoomBeat", "ToneEffect"}},
    {"BlackAndwhite", "b&w", {"ToneEffect"}},
    {"Solo", "Solo", {}},
    {"AirWaves", "AirWaves", {"WaveFilter"}},
    {"Jelly", "jelly", {"JellyFilter"}},
    {"Water", "water", {"WaterFilter"}},
    {"WaterDeluxe", "WaterDeluxe", {"WaterDeluxeFilter"}},
    {"Skycloud", "SkyCloud", {}},
    {"Grediant", "grediant", {"GradientEffect"}},
    {"metal", "Metal", {"MetalFilter"}},
    {"LightningBolt", "Lightball", {"LightningBoltFilter"}},
    {"Grass", "Grass", {"GrassFilter"}},
    {"Ghost", "Ghost", {"GhostFilter"}},
    {"ColourChanger", "ColourChanger", {"ColorChangeFilter"}},
    {"Zoom", "Zoom", {"ZoomBeat"}},
};

class FilterSwitch : public EditorApp {
  protected:
    Node& picture() { return *EffectManagerOf().MainObj; }
    EffectManager& EffectManagerOf() {
        auto* m = Engine::instance().findObjectOfType<EffectManager>();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // The names of the switch-order components that are on.
    std::set<std::string> on() {
        std::set<std::string> out;
        // Walks the manager's own switch order, so a component left on by mistake shows up in the
        // result even if no row above names it.
        for (std::string_view type : EffectManager::kSwitchOrder) {
            Component* c = picture().getComponent(type);
            EXPECT_NE(c, nullptr) << type;
            if (c && c->enabled()) out.insert(std::string(type));
        }
        return out;
    }
    // Sets the components directly, without the manager, to reach states such as everything on
    // that no row of the table leaves behind.
    void setAll(bool enabled) {
        for (std::string_view type : EffectManager::kSwitchOrder)
            picture().getComponent(type)->setEnabled(enabled);
    }
    // cl is the text passed along with the call, as a button would send it. The log is cleared
    // first, so the comparison also catches a second line, such as a failure.
    void choose(const Filter& f, const std::string& cl = "chip") {
        Log::clear();
        ASSERT_TRUE(harness->call(std::string("EffectManager.") + f.op, cl));
        EXPECT_EQ(Log::texts(), std::vector<std::string>{f.log}) << f.op << ": exactly its own log line";
    }
};

TEST_F(FilterSwitch, EveryFilterAfterEveryOtherLeavesOnlyItsOwnComponents) {
    editor();
    // 15 x 15 = 225 ordered pairs, including each filter chosen twice running.
    for (const Filter& before : kFilters)
        for (const Filter& after : kFilters) {
            choose(before);
            choose(after);
            EXPECT_EQ(on(), after.on) << after.op << " after " << before.op;
        }
}

TEST_F(FilterSwitch, EveryFilterFromAllOnOrAllOff) {
    editor();
    for (bool start : {true, false})
        for (const Filter& f : kFilters) {
            setAll(start);
            choose(f);
            EXPECT_EQ(on(), f.on) << f.op << (start ? " with everything on" : " with everything off");
        }
}

TEST_F(FilterSwitch, SpeakerPulseAndFlipStayOffOnceAnyFilterRan) {
    editor();
    // No row of kFilters has these two in its set, so they are switched on by hand to give the
    // filters something to switch off.
    picture().getComponent("SpeakerPulse")->setEnabled(true);
    picture().getComponent("FlipEffect")->setEnabled(true);
    choose(kFilters[4]);
    for (const Filter& f : kFilters) {
        choose(f);
        EXPECT_FALSE(picture().getComponent("SpeakerPulse")->enabled()) << f.op;
        EXPECT_FALSE(picture().getComponent("FlipEffect")->enabled()) << f.op;
    }
}

TEST_F(FilterSwitch, TheButtonTextChangesNothing) {
    editor();
    for (const Filter& f : kFilters)
        for (const std::string cl : {"", "Jelly", "anything at all \xe2\x9c\xa8"}) {
            // Starts each case from ColourChanger, so a call that did nothing would leave
            // ColorChangeFilter on and fail for each other filter.
            choose(kFilters[13]);
            choose(f, cl);
            EXPECT_EQ(on(), f.on) << f.op << " with \"" << cl << "\"";
        }
}

TEST_F(FilterSwitch, ZoomAfterBwZoomKeepsTheZoomAndDropsTheTone) {
    editor();
    // The two filters share ZoomBeat, so Zoom has to leave it on while it switches ToneEffect off.
    choose(kFilters[0]);
    choose(kFilters[14]);
    EXPECT_EQ(on(), (std::set<std::string>{"ZoomBeat"}));
    // Jelly switches both off, so the second BwZoom has to switch on both parts itself.
    choose(kFilters[4]);
    choose(kFilters[0]);
    EXPECT_EQ(on(), (std::set<std::string>{"ZoomBeat", "ToneEffect"})) << "BwZoom after Jelly";
}

TEST_F(FilterSwitch, AMissingComponentEndsTheOperationThereLogged) {
    editor();
    // Puts MetalFilter on first, so that there is a later component whose unchanged state can be
    // seen.
    choose(kFilters[9]);  // metal
    Engine::instance().destroy(picture().getComponent("WaterFilter"));
    // Gives the removal a frame to take effect before the operation looks for the component.
    harness->frames(1);
    Log::clear();
    harness->call("EffectManager.Ghost", "Ghost");
    std::vector<std::string> log = Log::texts();
    // The operation logs its own name before it starts switching, so the failure is the second
    // line.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Ghost");
    EXPECT_NE(log[1].find("MissingReference"), std::string::npos) << log[1];
    // Components before the missing one were switched, later ones kept their state.
    EXPECT_FALSE(picture().getComponent("JellyFilter")->enabled());
    // Still on from metal: the operation ended at WaterFilter and did not get this far. For the
    // same reason GhostFilter, the one it was asked for, stays off.
    EXPECT_TRUE(picture().getComponent("MetalFilter")->enabled());
    EXPECT_FALSE(picture().getComponent("GhostFilter")->enabled());
}

TEST_F(FilterSwitch, TheFilterButtonsCallTheirOperations) {
    Harness& h = editor();
    h.frames(1);
    for (const Filter& f : kFilters) {
        // The chip's name is the operation with a capital first letter plus Filter: metal gives
        // MetalFilter. f.op + 1 is the rest of the name after its first letter.
        std::string chip = std::string(1, char(std::toupper(f.op[0]))) + (f.op + 1) + "Filter";
        Log::clear();
        EXPECT_TRUE(h.press(chip)) << chip;
        EXPECT_EQ(Log::texts(), std::vector<std::string>{f.log}) << chip;
        // Each press follows the one before without a reset, so this also covers switching from
        // one filter to the next through the buttons.
        EXPECT_EQ(on(), f.on) << chip;
    }
}

}  // namespace
}  // namespace qelt::test
