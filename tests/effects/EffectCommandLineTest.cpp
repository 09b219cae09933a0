// `qelt effects` and `qelt render --effect --filter` as a user runs them: what is listed, what a
// wrong name says, and what the chosen filter does to the recorded picture.
#include <regex>

#include "RecordingFixture.h"
#include "effects/EffectManager.h"
#include "effects/Effectmanager.h"
#include "support/QeltCommand.h"

namespace qelt::test {
namespace {

// The mean saturation of the recorded picture at `seconds`, 0 (grey) to about 180.
double saturation(const std::string& video, double seconds) {
    // Having -ss before -i seeks in the input, so the single frame taken is the one at that time.
    // signalstats measures it, metadata prints the figures to standard output, and the null format
    // discards the picture.
    std::string out =
        commandOutput("ffmpeg -loglevel error -ss " + std::to_string(seconds) + " -i '" + video +
                      "' -frames:v 1 -vf signalstats,metadata=print:file=- -f null - 2>&1");
    std::smatch m;
    // Returns -1 when no figure was printed, a value that no real mean can have.
    if (!std::regex_search(out, m, std::regex(R"(SATAVG=([0-9.]+))"))) return -1;
    return std::stod(m[1]);
}

TEST(EffectsCommand, ListsTheCategoriesTheBuiltEffectsAndTheFifteenFilters) {
    const std::filesystem::path home = freshTestFolder("effects-home-");
    // HOME is set for this command alone and points to an empty folder, so any file found there
    // afterwards was written by the listing.
    CommandResult r = runQelt("effects", "HOME='" + home.string() + "' ");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(filesIn(home).empty()) << "a listing writes nothing into the user's home";
    for (const char* category : {"General", "Smoke", "Love", "God", "Baby", "Birthday", "Neon", "Festival"})
        EXPECT_NE(r.out.find(std::string("\n") + category + "\n"), std::string::npos) << category;
    // Between the heading and the effect only indented lines may stand. The next category's
    // heading is not indented and would break the match, so Lotus must be listed under General
    // itself.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(General\n(  .*\n)*  Lotus +LotusE\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(Love\n(  .*\n)*  HeartBeate +HeartBeateE\n)")))
        << r.out;
    // The spaces around the name make it match a whole column: the line for BwZoom does not count
    // as the one for Zoom.
    for (const EffectManager::Filter& f : EffectManager::kFilters)
        EXPECT_NE(r.out.find("  " + std::string(f.operation) + " "), std::string::npos) << f.operation;
    EXPECT_NE(r.out.find("BwZoom           B&W Zoom"), std::string::npos) << "with the chip's label";
}

TEST(EffectsCommand, AnUnknownNameExitsTwoAndListsTheValidOnes) {
    const std::string song = "'" + demoSong() + "'";
    CommandResult effect = runQelt("render " + song + " --effect Sparkles");
    EXPECT_EQ(effect.status, 2);
    EXPECT_NE(effect.out.find("no effect or effect root named Sparkles"), std::string::npos) << effect.out;
    for (const Effectmanager::Entry& e : Effectmanager::kCatalogue)
        EXPECT_NE(effect.out.find(std::string(e.selector)), std::string::npos) << e.selector;
    CommandResult filter = runQelt("render " + song + " --filter Sepia");
    EXPECT_EQ(filter.status, 2);
    EXPECT_NE(filter.out.find("no filter named Sepia"), std::string::npos) << filter.out;
    for (const EffectManager::Filter& f : EffectManager::kFilters)
        EXPECT_NE(filter.out.find(std::string(f.operation)), std::string::npos) << f.operation;
}

class RenderChoice : public RecordingTest {
  protected:
    std::string render(const std::string& options) {
        // Each call writes to the same file, so a picture must be measured before the next render.
        const std::string out = (storage / "choice.mp4").string();
        // Two seconds of tone are enough for the tests to sample the picture at 1.0, in the
        // middle.
        CommandResult r = runQelt("render '" + makeTone(songs, 2.0) + "' --size 360 --storage '" +
                                  storage.string() + "' --output '" + out + "' " + options);
        EXPECT_EQ(r.status, 0) << r.out;
        return out;
    }
};

TEST_F(RenderChoice, TheFilterNamedInAnyCaseIsOnTheRecordedPicture) {
    const std::string photo = std::string(QELT_ASSETS_DIR) + "/../tests/fixtures/filters_photo.jpg";
    // lotuse is the root name LotusE in lower case and Lotus below is the selector. Both choose
    // the same effect, so the filter is the only difference between the two pictures.
    const double plain = saturation(render("--photo '" + photo + "' --effect lotuse"), 1.0);
    const double grey =
        saturation(render("--photo '" + photo + "' --effect Lotus --filter blackandwhite"), 1.0);
    EXPECT_GT(plain, 20) << "the photo is colourful";
    // The limit is relative because the effect keeps its colours under the filter: with a plain
    // mean of 60 the filtered one must stay below 20.
    EXPECT_LT(grey, plain / 3) << "black and white leaves only the effect's colours";
}

}  // namespace
}  // namespace qelt::test
