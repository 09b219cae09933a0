// The effect catalogue on the real main scene: which roots a selection leaves on, the start-up pick,
// the failures a missing list entry or root gives, and how the scene wires the roots that exist.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "effects/Effectmanager.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "shell/VideoEditor.h"
#include "support/EffectRootFiles.h"

namespace qelt::test {
namespace {

// The catalogue as the app's design lists it, written out apart from the code that builds it.
const std::vector<std::pair<std::string, std::string>> kTable = {
    {"magic", "magicE"},
    {"Music", "MusicPlayerE"},
    {"Smily", "SmilyE"},
    {"DotFire", "DotFireE"},
    {"Starfall", "StarfallE"},
    {"Lotus", "LotusE"},
    {"GrediantShape", "GrediantShapeE"},
    {"smoke", "smokeE"},
    {"ColouredSmoke", "ColouredSmokeE"},
    {"Fire", "FireE"},
    {"SmokeFlag", "SmokeFlagE"},
    {"Jaihind", "JaihindE"},
    {"SmokeAndBall", "SmokeAndBallE"},
    {"SmokeHeadphon", "SmokeHeadphonE"},
    {"SmokeGalaxy", "SmokeGalaxyE"},
    {"Babycity", "BabycityE"},
    {"BabyToys", "BabyToysE"},
    {"BabyBath", "BabyBathE"},
    {"Ballonlove", "BallonloveE"},
    {"HeartFall", "HeartFallE"},
    {"HeartLine", "HeartLineE"},
    {"Rosepatal", "RosepatalE"},
    {"LoveHearts", "LoveHeartsE"},
    {"HeartBeate", "HeartBeateE"},
    {"redandwhite", "redandwhiteE"},
    {"LoveFight", "LoveFightE"},
    {"PinkHearts", "PinkHeartsE"},
    {"Trisul", "TrisulE"},
    {"Krishna", "KrishnaE"},
    {"Deepjyot", "DeepjyotE"},
    {"Om", "OmE"},
    {"Raam", "RaamE"},
    {"LoadShiv", "LoadShivE"},
    {"LoadGanesh", "LoadGaneshE"},
    {"LoadRam", "LoadRamE"},
    {"ShreeGanesh", "ShreeGaneshE"},
    {"Jaibalaji", "JaibalajiE"},
    {"Birthday", "BirthdayE"},
    {"CandyBlast", "CandyBlastE"},
    {"Birthdayparty", "BirthdaypartyE"},
    {"BirthdayBomb", "BirthdayBombE"},
    {"NeoneBirthDay", "NeoneBirthDayE"},
    {"NeonHart", "NeonHartE"},
    {"StarBlast", "StarBlastE"},
    {"CircleEyes", "CircleEyesE"},
    {"ShapeMagic", "ShapeMagicE"},
    {"ColourMagic", "ColourMagicE"},
    {"NeonStar", "NeonStarE"},
    {"SquareNeone", "SquareNeoneE"},
    {"DiwaliFireWork", "DiwaliFireWorkE"},
    {"chrismas", "chrismasE"},
    {"Happynewyear", "HappynewyearE"},
};

// Records the hooks a component beneath an effect root sees.
class HookCounter : public Component {
  public:
    // Hook names in the order they arrived. A test clears the list before the step it measures, so
    // what remains belongs to that step alone.
    std::vector<std::string> hooks;
    void onEnable() override { hooks.push_back("enable"); }
    void onDisable() override { hooks.push_back("disable"); }
    void onFrame() override {
        // A run of frames is stored as one "frame", so the expected list does not depend on how
        // many frames pass. enable, frame, frame, disable gives enable, frame, disable. The
        // empty() test comes first because back() needs at least one element.
        if (hooks.empty() || hooks.back() != "frame") hooks.push_back("frame");
    }
};
QELT_COMPONENT(HookCounter, t) {
    (void)t;
}

// Setup comes in two stages. loaded() stops before the editor is shown, so a test can change the
// list or the roots before the start-up pick runs. shown() goes on through that pick, for tests
// that only care about later selections.
class EffectCatalogue : public EditorApp {
  protected:
    // The main scene loaded, the editor not yet shown (so the catalogue has not started).
    Effectmanager& loaded(uint32_t seed = 1) {
        HarnessOptions o;
        o.storage = storage.string();
        o.seed = seed;
        // A second call in the same test replaces the harness, which is why the tests that loop
        // over seeds take a new Effectmanager reference from each call.
        harness = std::make_unique<Harness>(o);
        harness->start("Main Scean");
        harness->frames(2);
        Node& editorNode = Uimanager::instance().videoEditor->node();
        auto* m = editorNode.getComponentInChildren<Effectmanager>(true);
        // The ASSERT macros return without a value, so they cannot be used in a function that
        // returns a reference; EXPECT_NE records the failure instead.
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // Uses the default seed 1, so the start-up pick is the same in each test that begins here.
    Effectmanager& shown() {
        Effectmanager& m = loaded();
        EXPECT_TRUE(harness->press("PlayButton"));
        harness->frames(2);
        return m;
    }
    // The scene sets all 52 roots and lists each once.
    void fullCatalogue(Effectmanager& m) {
        // Each entry holds a pointer to member, so m.*e.field reads the root's own field on this
        // manager. The fields and Effectlist are separate references to the same nodes, and the
        // tests below break one while leaving the other whole.
        for (const Effectmanager::Entry& e : Effectmanager::kCatalogue) ASSERT_TRUE(m.*e.field) << e.root;
        ASSERT_EQ(m.Effectlist.size(), 52u);
    }
    // The list entries that are on, by index.
    static std::vector<int> entriesOn(const Effectmanager& m) {
        // Reads each entry without a null check, so the list must be whole. activeSelf() is the
        // node's own switch, whatever its ancestors are set to.
        std::vector<int> on;
        for (size_t i = 0; i < m.Effectlist.size(); ++i)
            if (m.Effectlist[i]->activeSelf()) on.push_back(int(i));
        return on;
    }
    std::vector<std::string> listedOn(const Effectmanager& m) {
        std::vector<std::string> out;
        // Names come out in list order and empty entries are passed over, so comparing with a
        // one-name vector proves both which root is on and that no other listed one is.
        for (const Ref<Node>& r : m.Effectlist)
            if (r && r->activeSelf()) out.push_back(r->name);
        return out;
    }
    // A true result means the operation was found and called, not that it got to its end: the
    // tests with a missing root or entry also select through here and then look for the failure in
    // the log.
    void select(const std::string& selector) { ASSERT_TRUE(harness->call("Effectmanager." + selector)); }
    // Opens each category panel in turn until one shows the button, then presses it.
    bool pressEffectButton(const std::string& name) {
        // The order matters only for speed, since the search stops at the first panel that shows
        // the button.
        for (const char* category : {"GenrealBtn", "SmokeBtn", "LoveBtn", "GodBtn", "BabyBtn", "BirthdayBtn",
                                     "neonBtn", "festivalBtn"}) {
            harness->call(std::string("ButtonController.") + category);
            // The panel gets one frame to come up before the button is looked for.
            harness->frames(1);
            // The first match decides the result: if that press fails, the remaining categories
            // are not tried.
            if (Engine::instance().find(name)) return harness->press(name);
        }
        return false;
    }
};

TEST_F(EffectCatalogue, TheCatalogueIsTheTableOfFiftyTwoInFieldOrder) {
    const TypeInfo& type = ClassRegistry::typeOf<Effectmanager>();
    // Fatal, because the loop below indexes both tables with the same i.
    ASSERT_EQ(Effectmanager::kCatalogue.size(), kTable.size());
    for (size_t i = 0; i < kTable.size(); ++i) {
        EXPECT_EQ(Effectmanager::kCatalogue[i].selector, kTable[i].first) << "row " << i + 1;
        EXPECT_EQ(Effectmanager::kCatalogue[i].root, kTable[i].second) << "row " << i + 1;
        ASSERT_LT(i, type.fields.size());
        // Ties the registered field order to the table order: row 1, magic, must be field 0,
        // magicE, and row 52 must be field 51.
        EXPECT_EQ(type.fields[i].name, kTable[i].second) << "field " << i + 1;
        EXPECT_NE(type.operation(kTable[i].first), nullptr) << kTable[i].first;
    }
    // The 52 roots fill fields 0 to 51, so the list and the counter come straight after them.
    EXPECT_EQ(type.fields[52].name, "Effectlist");
    EXPECT_EQ(type.fields[53].name, "EffectFalse");
}

TEST_F(EffectCatalogue, EverySelectionAfterEveryOtherLeavesExactlyItsRootOnAmongTheListed) {
    Effectmanager& m = shown();
    fullCatalogue(m);
    // A sibling of the listed roots. It would go off if a selection switched off the parent's
    // children instead of walking Effectlist.
    Node* outside = m.MusicPlayerE->parent()->addChild("NotListed");
    // All 52 x 52 = 2704 ordered pairs, including each effect after itself.
    for (const auto& [before, beforeRoot] : kTable)
        for (const auto& [selector, root] : kTable) {
            select(before);
            // Drops the lines of the first selection, so the log comparison below covers the
            // second one only.
            Log::clear();
            select(selector);
            EXPECT_EQ(listedOn(m), std::vector<std::string>{root}) << selector << " after " << before;
            // EffectFalse is the counter of the switch-off pass; it ends at the list's size when
            // the pass has reached each entry.
            EXPECT_EQ(m.EffectFalse, 52) << selector;
            EXPECT_TRUE(outside->activeSelf()) << "a root outside the list is left as it is";
            std::vector<std::string> expectedLog;
            if (selector == "magic") expectedLog.push_back("magic Click");
            EXPECT_EQ(Log::texts(), expectedLog) << selector;
        }
}

TEST_F(EffectCatalogue, AnySelectionClearsWhatTheStartupPickAndTheSceneLeftOn) {
    Effectmanager& m = loaded(7);
    fullCatalogue(m);
    harness->press("PlayButton");
    harness->frames(2);
    // The fullest state a selection can meet: all 52 listed roots on at once, whichever one the
    // pick chose.
    for (const Ref<Node>& r : m.Effectlist) r->setActive(true);
    select("Music");
    EXPECT_EQ(listedOn(m), std::vector<std::string>{"MusicPlayerE"});
}

TEST_F(EffectCatalogue, ReselectingTheShownEffectRestartsItsComponentsAndKeepsItShowing) {
    Effectmanager& m = shown();
    fullCatalogue(m);
    select("Lotus");
    // Added while Lotus is already on, so the counter may see hooks from being added and from the
    // next frame; they are cleared before the selection under test.
    auto* counter = m.LotusE->addChild("Counter")->addComponent<HookCounter>();
    harness->frames(1);
    counter->hooks.clear();
    select("Lotus");
    // The switch-off pass turns Lotus off with the rest and the selection then turns it back on.
    // Both happen inside the call, so no "frame" comes between them.
    EXPECT_EQ(counter->hooks, (std::vector<std::string>{"disable", "enable"}));
    EXPECT_EQ(listedOn(m), std::vector<std::string>{"LotusE"});
    harness->frames(1);
    EXPECT_EQ(counter->hooks.back(), "frame") << "it keeps running";
}

TEST_F(EffectCatalogue, TheStartupPickOverManySeedsCoversEntries41To50Only) {
    std::map<int, int> picked;
    // The first starts of real scene loads, then many more starts of the same catalogue, each drawn
    // from the shared generator as a fresh load's would be.
    auto pickedEntry = [&](Effectmanager& m, const std::string& what) {
        const std::vector<int> on = entriesOn(m);
        // The callers switch all entries off first, so a single entry on can only be the pick. It
        // also keeps on[0] in range.
        ASSERT_EQ(on.size(), 1u) << what << ": the pick switches on one entry and nothing off";
        ++picked[on[0]];
    };
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        Effectmanager& m = loaded(seed);
        fullCatalogue(m);
        // Done between loading and showing the editor, because the pick runs once the editor is
        // shown.
        for (const Ref<Node>& r : m.Effectlist) r->setActive(false);
        harness->press("PlayButton");
        harness->frames(1);
        pickedEntry(m, "seed " + std::to_string(seed));
    }
    // The manager of the last load, seed 8, serves the remaining starts.
    Effectmanager& m = *Uimanager::instance().videoEditor->node().getComponentInChildren<Effectmanager>(true);
    for (uint32_t seed = 9; seed <= 400; ++seed) {
        for (const Ref<Node>& r : m.Effectlist) r->setActive(false);
        // Seeding just before onStart() makes each pick depend on its seed alone. Calling
        // onStart() directly spares 392 scene loads.
        Random::seed(seed);
        m.onStart();
        pickedEntry(m, "seed " + std::to_string(seed));
    }
    std::set<int> entries;
    for (auto [entry, count] : picked) entries.insert(entry);
    // Which entries came up is compared, not how often. Counted from 0, entry 41 is NeoneBirthDayE
    // and entry 50 is chrismasE; the last entry, 51, HappynewyearE, must not come up.
    EXPECT_EQ(entries, (std::set<int>{41, 42, 43, 44, 45, 46, 47, 48, 49, 50}));
}

// The scene leaves every effect off, so the editor opens on the start-up pick alone, not on two
// designs drawn over each other.
TEST_F(EffectCatalogue, TheEditorOpensOnOneEffectAlone) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Effectmanager& m = loaded(seed);
        harness->press("PlayButton");
        harness->frames(1);
        // The list is not cleared beforehand here, so a root that the scene itself leaves on would
        // make this two.
        const std::vector<int> on = entriesOn(m);
        ASSERT_EQ(on.size(), 1u);
        EXPECT_TRUE(on[0] >= 41 && on[0] <= 50) << on[0];
    }
}

TEST_F(EffectCatalogue, TheStartupPickSwitchesNothingOff) {
    Effectmanager& m = loaded(3);
    fullCatalogue(m);
    for (const Ref<Node>& r : m.Effectlist) r->setActive(false);
    // Entries 0 and 51 lie outside the pick's range of 41 to 50, so the pick cannot land on either
    // of them and the total must be 2 + 1 = 3.
    m.Effectlist[0]->setActive(true);
    m.Effectlist[51]->setActive(true);
    harness->press("PlayButton");
    harness->frames(1);
    EXPECT_EQ(listedOn(m).size(), 3u) << "the scene's two and the pick";
}

TEST_F(EffectCatalogue, AListTooShortForThePickLogsTheIndexAndSwitchesNothingOn) {
    Effectmanager& m = loaded(5);
    fullCatalogue(m);
    // Leaves indices 0 to 29, so even the lowest pick, 41, is past the end whatever the seed.
    m.Effectlist.resize(30);
    for (const Ref<Node>& r : m.Effectlist) r->setActive(false);
    Log::clear();
    harness->press("PlayButton");
    harness->frames(1);
    EXPECT_TRUE(listedOn(m).empty());
    std::vector<std::string> log = Log::texts();
    // Looks for the message among all lines, since showing the editor may log others too.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("index out of range") != std::string::npos;
    })) << ::testing::PrintToString(log);
}

TEST_F(EffectCatalogue, AMissingRootEndsTheSelectionAfterTheSwitchOffLogged) {
    Effectmanager& m = shown();
    fullCatalogue(m);
    select("Lotus");
    // Only the field is emptied. Entry 9 of Effectlist still refers to the node, so the switch-off
    // pass runs through all 52 entries and the failure comes when the root is to be switched on.
    m.FireE = nullptr;
    Log::clear();
    select("Fire");
    EXPECT_TRUE(listedOn(m).empty()) << "every listed root is off and nothing is on";
    EXPECT_EQ(m.EffectFalse, 52);
    std::vector<std::string> log = Log::texts();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("MissingReference"), std::string::npos) << log[0];
    select("Smily");
    EXPECT_EQ(listedOn(m), std::vector<std::string>{"SmilyE"}) << "the next press starts afresh";
}

TEST_F(EffectCatalogue, AMissingListEntryEndsThePassThere) {
    Effectmanager& m = shown();
    fullCatalogue(m);
    for (const Ref<Node>& r : m.Effectlist) r->setActive(true);
    // All entries were switched on first, so how far the pass got can be read from the list: 0 to
    // 9 off, 11 to 51 still on.
    m.Effectlist[10] = nullptr;
    Log::clear();
    select("Lotus");
    EXPECT_EQ(m.EffectFalse, 10) << "the counter stops at the missing entry";
    for (size_t i = 0; i < m.Effectlist.size(); ++i) {
        if (i == 10) continue;
        EXPECT_EQ(m.Effectlist[i]->activeSelf(), i > 10) << "entry " << i;
    }
    // Lotus comes before the gap, so it was switched off like its neighbours; had the operation
    // carried on past the failure, it would be on again.
    EXPECT_FALSE(m.LotusE->activeSelf()) << "entry 5, switched off, and the root is never reached";
    ASSERT_EQ(Log::texts().size(), 1u);
    EXPECT_NE(Log::texts()[0].find("MissingReference"), std::string::npos);
}

// The drop-in check: each root file under assets/templates/effects/ is built by the scene on its
// field, listed in table order, and has a button with its preview picture in a category panel that
// selects it. (scripts/wire-effect-roots writes this wiring.)
TEST_F(EffectCatalogue, EveryRootFileIsWiredListedAndHasAButtonThatSelectsIt) {
    Effectmanager& m = shown();
    const std::vector<std::string> files = effectRootFiles();
    std::vector<std::string> listed;
    for (const Ref<Node>& r : m.Effectlist) {
        ASSERT_TRUE(r);
        listed.push_back(r->name);
    }
    std::vector<std::string> table;
    for (const Effectmanager::Entry& e : Effectmanager::kCatalogue) table.push_back(std::string(e.root));
    EXPECT_EQ(listed, table) << "Effectlist holds the 52 roots in table order";
    // Compared as sets, so the order in which the files are found does not matter.
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()),
              std::set<std::string>(table.begin(), table.end()))
        << "a root file for each root";
    for (const Effectmanager::Entry& e : Effectmanager::kCatalogue) {
        const std::string root(e.root);
        Node& node = *(m.*e.field);
        EXPECT_EQ(node.name, root);
        // A node with neither children nor components would be a bare placeholder; having either
        // one is enough.
        EXPECT_FALSE(node.children().empty() && node.components().empty())
            << root << " is built from its file";
        EXPECT_TRUE(fs::is_regular_file(fs::path(QELT_ASSETS_DIR) / "previews" / (root + ".png")))
            << root << " has no preview picture (scripts/contact-sheet build --previews-only " << root << ")";
        // The button is named after the selector, not the root: Lotus gives LotusEffect, while its
        // root is LotusE.
        const std::string button = std::string(e.selector) + "Effect";
        Log::clear();
        EXPECT_TRUE(pressEffectButton(button))
            << button << " is in no category panel (scripts/wire-effect-roots)";
        // Pressing each button in turn without a reset also shows that the previous root went off.
        EXPECT_EQ(listedOn(m), std::vector<std::string>{root}) << button;
    }
}

}  // namespace
}  // namespace qelt::test
