// `qelt beats`: the onsets of a whole song, as a user or a script reads them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "DrumPatterns.h"
#include "support/QeltCommand.h"

namespace qelt::test {
namespace {

std::vector<Onset> parse(const std::string& text) {
    std::vector<Onset> out;
    std::istringstream in(text);
    double seconds;
    std::string kind;
    while (in >> seconds >> kind) out.push_back({seconds, *beatKindFromName(kind)});
    return out;
}

const std::string kDemo = std::string(QELT_GENERATED_DIR) + "/demo_song.wav";

TEST(BeatsCommand, PrintsTheDemoSongsDrumsOneALine) {
    CommandResult r = runQelt("beats " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    auto found = parse(r.out);
    auto truth = demoSongTruth();
    // The whole song, past what a streamed clip keeps in memory.
    EXPECT_GT(found.back().seconds, 15);
    EXPECT_GE(score(found, truth, BeatKind::Kick).f(), 0.9);
    EXPECT_GE(score(found, truth, BeatKind::Snare).f(), 0.9);
    EXPECT_GE(score(found, truth, BeatKind::HiHat).f(), 0.8);
    for (size_t i = 1; i < found.size(); ++i) EXPECT_LE(found[i - 1].seconds, found[i].seconds);
}

TEST(BeatsCommand, KindKeepsOnlyThatKind) {
    // The kind in any letter case, as the effect names; the lines always say it in lower case.
    for (const char* kind : {"snare", "Snare"}) {
        CommandResult r = runQelt("beats " + kDemo + " --kind " + kind);
        ASSERT_EQ(r.status, 0) << kind << r.out;
        auto found = parse(r.out);
        EXPECT_EQ(found.size(), 20u) << kind;
        for (const Onset& o : found) EXPECT_EQ(o.kind, BeatKind::Snare);
        // "<seconds> <kind>", the seconds with three decimals.
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d+\.\d{3} snare)"))) << line;
    }
}

TEST(BeatsCommand, SaysWhatIsWrong) {
    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    for (const Case& c :
         {Case{"beats " + kDemo + " --kind cowbell", 2, "--kind must be"},
          Case{"beats /no/such/song.wav", 3, "no such file"},
          Case{"beats /dev/zero", 3, "cannot read song: a device, not a file: /dev/zero"},
          Case{"beats " + std::string(QELT_ASSETS_DIR), 3, "cannot read song: a folder, not a file"},
          Case{"beats " + std::string(QELT_ASSETS_DIR) + "/scenes/splash.json", 3, "cannot read song"}}) {
        CommandResult r = runQelt(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

TEST(RenderEffectOption, AnUnknownRootIsAUsageErrorThatNamesTheRoots) {
    CommandResult r = runQelt("render " + kDemo + " --effect NoSuchE");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("no effect or effect root named NoSuchE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MusicPlayerE"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qelt::test
