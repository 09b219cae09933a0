#pragma once
// The effect catalogue: one root object per effect and one selector per root. A selector switches
// every root of Effectlist off (its index kept in EffectFalse) and then its own root on, so one effect
// of the list shows at a time. On its first run it switches on one entry drawn from 41..50 of the list.
//   { "type": "Effectmanager", "LotusE": "#lotusE", ..., "Effectlist": [ "#musicPlayerE", "#lotusE", ... ] }
#include <array>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

// clang-format off
// The 52 effects: selector, then the root it switches on, in the order the root fields are declared.
// `magic` also logs, so its selector is written out; the others differ only in their root.
#define QELT_EFFECT_CATALOGUE(X) X(magic, magicE) QELT_EFFECT_PLAIN_SELECTORS(X)
#define QELT_EFFECT_PLAIN_SELECTORS(X) \
    X(Music, MusicPlayerE) X(Smily, SmilyE) X(DotFire, DotFireE) X(Starfall, StarfallE) \
    X(Lotus, LotusE) X(GrediantShape, GrediantShapeE) X(smoke, smokeE) \
    X(ColouredSmoke, ColouredSmokeE) X(Fire, FireE) X(SmokeFlag, SmokeFlagE) X(Jaihind, JaihindE) \
    X(SmokeAndBall, SmokeAndBallE) X(SmokeHeadphon, SmokeHeadphonE) X(SmokeGalaxy, SmokeGalaxyE) \
    X(Babycity, BabycityE) X(BabyToys, BabyToysE) X(BabyBath, BabyBathE) X(Ballonlove, BallonloveE) \
    X(HeartFall, HeartFallE) X(HeartLine, HeartLineE) X(Rosepatal, RosepatalE) \
    X(LoveHearts, LoveHeartsE) X(HeartBeate, HeartBeateE) X(redandwhite, redandwhiteE) \
    X(LoveFight, LoveFightE) X(PinkHearts, PinkHeartsE) X(Trisul, TrisulE) X(Krishna, KrishnaE) \
    X(Deepjyot, DeepjyotE) X(Om, OmE) X(Raam, RaamE) X(LoadShiv, LoadShivE) \
    X(LoadGanesh, LoadGaneshE) X(LoadRam, LoadRamE) X(ShreeGanesh, ShreeGaneshE) \
    X(Jaibalaji, JaibalajiE) X(Birthday, BirthdayE) X(CandyBlast, CandyBlastE) \
    X(Birthdayparty, BirthdaypartyE) X(BirthdayBomb, BirthdayBombE) X(NeoneBirthDay, NeoneBirthDayE) \
    X(NeonHart, NeonHartE) X(StarBlast, StarBlastE) X(CircleEyes, CircleEyesE) \
    X(ShapeMagic, ShapeMagicE) X(ColourMagic, ColourMagicE) X(NeonStar, NeonStarE) \
    X(SquareNeone, SquareNeoneE) X(DiwaliFireWork, DiwaliFireWorkE) X(chrismas, chrismasE) \
    X(Happynewyear, HappynewyearE)
// clang-format on

namespace qelt {

class Effectmanager : public Component {
  public:
    // Entries 41..50 of Effectlist are the start-up candidates.
    static constexpr int kFirstPick = 41, kPickEnd = 51;

#define QELT_EFFECT_ROOT(selector, root) Ref<Node> root;
    QELT_EFFECT_CATALOGUE(QELT_EFFECT_ROOT)
#undef QELT_EFFECT_ROOT
    std::vector<Ref<Node>> Effectlist;  // the roots every selection switches off
    int EffectFalse = 0;                // the switch-off pass's index; the list's length after a pass

    // The start-up pick.
    void onStart() override;

    // Writes "magic Click", then selects magicE.
    void magic();
#define QELT_EFFECT_SELECTOR(selector, root) void selector();
    QELT_EFFECT_PLAIN_SELECTORS(QELT_EFFECT_SELECTOR)
#undef QELT_EFFECT_SELECTOR

    // Selector and root names in table order (for the command line and tests).
    struct Entry {
        std::string_view selector, root;
        Ref<Node> Effectmanager::*field;
    };
    static const std::array<Entry, 52> kCatalogue;

  private:
    // Switches every listed root off, then `root` on.
    void select(const Ref<Node>& root);
};

}  // namespace qelt
