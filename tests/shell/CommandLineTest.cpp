/*
 * Runs the qelt command as a user would, through runQelt, and judges it by its exit status and the
 * text it prints. Tests that need files put them in storage folders of their own, so that one test
 * does not see what another left. Where a test gives two runs the same folder it does so on
 * purpose: the second run then meets the first one's files, or prints the same paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/QeltCommand.h"
#include "support/TestFolder.h"

namespace qelt::test {

// Returned as a string because the tests paste the path into command lines and look for it in the
// output.
std::string freshStorage(const std::string& name) {
    return freshTestFolder(name + "-").string();
}

TEST(CommandLine, HelpListsTheCommands) {
    CommandResult r = runQelt("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("run"), std::string::npos);
}

TEST(CommandLine, HeadlessRunPrintsTheStartUpLog) {
    std::string storage = freshStorage("cli-run");
    CommandResult r = runQelt("run --headless --storage \"" + storage + "\" --frames 600");
    EXPECT_EQ(r.status, 0);
    size_t ads = r.out.find("Ads Cmt Admob int");
    size_t path = r.out.find("APPLICATIONPATH:::::::::" + storage + "/Android/data/");
    // The line breaks on both sides make this match a line that is DONE and nothing else.
    size_t done = r.out.find("\nDONE\n");
    ASSERT_NE(ads, std::string::npos) << r.out;
    ASSERT_NE(path, std::string::npos) << r.out;
    EXPECT_NE(done, std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(storage + "/Corvatel_qelt"));
    // The folder is now in use, so DONE must be missing: it belongs to the first run on a storage
    // folder.
    CommandResult again = runQelt("run --headless --storage \"" + storage + "\" --frames 600");
    EXPECT_EQ(again.out.find("\nDONE\n"), std::string::npos);
}

TEST(CommandLine, SameSeedSameLog) {
    // Two folders, since a second run in the first one's folder would start from what that run
    // left and could log something else.
    std::string a = freshStorage("cli-seed-a"), b = freshStorage("cli-seed-b");
    CommandResult first = runQelt("run --headless --seed 3 --storage \"" + a + "\" --frames 150");
    CommandResult second = runQelt("run --headless --seed 3 --storage \"" + b + "\" --frames 150");
    // The storage path appears in the log; compare with it taken out.
    auto strip = [](std::string s, const std::string& dir) {
        // Each erase is followed by a search from the start, until no copy is left. The folder's
        // name must not be empty: an empty string is found at 0 every time and the loop would not
        // end.
        for (size_t at; (at = s.find(dir)) != std::string::npos;) s.erase(at, dir.size());
        return s;
    };
    EXPECT_EQ(strip(first.out, a), strip(second.out, b));
}

TEST(CommandLine, BadInputSaysWhatIsWrongAndExitsNonZero) {
    std::string storage = freshStorage("cli-bad");
    std::string script = storage + "/bad.txt";
    std::ofstream(script) << "frames 3\njump high\n";
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"run --headless --storage \"" + storage + "\" --script \"" + script + "\"",
         "script line 2: unknown step"},
        {"run --headless --storage \"" + storage + "\" --script /nonexistent/s.txt", "cannot read script"},
        {"run --headless --fps 0", "--fps"},
        {"run --headless --frames -1", "--frames: Value -1 not in range 0 to 2147483647"},
        {"screenshot --frames -1 -o x.png", "--frames: Value -1 not in range 0 to 2147483647"},
        {"screenshot --storage \"" + storage + "\" --script \"" + script + "\" -o x.png",
         "qelt screenshot: script line 2: unknown step"},
        {"frobnicate", "frobnicate"},
        {"screenshot --size 1x1 -o x.png", "--size must be WIDTHxHEIGHT, each from 16 to 8192"},
        {"screenshot --size 720x1280px -o x.png", "--size must be WIDTHxHEIGHT"},
    };
    for (auto& c : cases) {
        CommandResult r = runQelt(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // A storage folder that is a file: each command names itself and exits 6, before anything runs.
    const std::pair<const char*, const char*> storageCases[] = {{"run --headless", "qelt run"},
                                                                {"screenshot -o x.png", "qelt screenshot"}};
    // The script written above serves as the storage path: it exists, but is no folder.
    for (auto [command, name] : storageCases) {
        CommandResult r = runQelt(std::string(command) + " --storage \"" + script + "\"");
        EXPECT_EQ(r.status, 6) << command << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string(name) + ": the storage folder cannot be used: " + script +
                             " is a file, not a folder"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Ads Cmt Admob int"), std::string::npos) << "the app started: " << r.out;
    }
}

TEST(CommandLine, OptionsBeforeTheSubcommandGoToItOrAreRefused) {
    const std::string storage = freshStorage("cli-before");
    const std::string home = freshStorage("cli-before-home");
    const std::string song = storage + "/Music/tone.wav";
    std::filesystem::create_directories(storage + "/Music");
    // Without the tone, render has no input, so a failing ffmpeg ends the test here.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -ac 2 -ar 48000 '" +
                           song + "'")
                              .c_str()),
              0);
    // $HOME is where a dropped --storage would have sent the video.
    const std::string env = "HOME=\"" + home + "\" ";
    CommandResult render = runQelt("--storage \"" + storage + "\" render \"" + song + "\" --size 360", env);
    EXPECT_EQ(render.status, 0) << render.out;
    EXPECT_NE(render.out.find(storage + "/Corvatel_qelt/recording_"), std::string::npos) << render.out;
    EXPECT_FALSE(std::filesystem::exists(home + "/Corvatel_qelt"));

    // Both runs share seed and folder, so their logs can be compared whole, with no path to take
    // out.
    CommandResult before = runQelt("--seed 3 --storage \"" + storage + "\" run --headless --frames 150", env);
    CommandResult after = runQelt("run --headless --seed 3 --storage \"" + storage + "\" --frames 150", env);
    EXPECT_EQ(before.status, 0);
    EXPECT_EQ(before.out, after.out);

    // The refusal must name the option, so that it is not silently dropped on the way to render.
    CommandResult refused = runQelt("--frames 5 render \"" + song + "\"", env);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find("--frames"), std::string::npos) << refused.out;
}

}  // namespace qelt::test
