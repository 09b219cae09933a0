/*
 * Checks scripted runs of the app at each stage: reading the script file, checking its text, and
 * running its steps on a started Harness. A failing stage returns false and explains itself in an
 * error string, and the tests compare that text because it is what the user gets to see. A
 * successful run is judged by what it leaves behind, namely a scene object, a picture file and a
 * log line.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/desktop/Harness.h"
#include "platform/desktop/ScriptRunner.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "support/TestFolder.h"

namespace qelt::test {

TEST(Script, StepsRunInOrderBetweenFrames) {
    auto storage = freshTestFolder("script-");
    HarnessOptions o;
    o.storage = storage.string();
    Harness h(o);
    h.start("Splash");
    std::string error;
    const std::string shot = (storage / "shots" / "home.png").string();
    // The order matters: the 3.5 s wait outlasts the splash, so the play button exists when it is
    // pressed, and the frame after the press lets the editor come up.
    ASSERT_TRUE(runScript(h,
                          "# to the home panel, then the editor\n"
                          "wait 3.5\n"
                          "frames 2\n"
                          "screenshot " +
                              shot +
                              "\n"
                              "press PlayButton\n"
                              "frames 1\n"
                              "call Uimanager.Rate\n",
                          error))
        << error;
    EXPECT_NE(Engine::instance().find("Editor"), nullptr);
    // The size check rules out an empty picture; a file that was never written makes file_size
    // throw, which also fails the test.
    EXPECT_TRUE(std::filesystem::file_size(shot) > 1000);
    EXPECT_TRUE(Log::contains("open https://"));
}

TEST(Script, MalformedLinesAreRefusedBeforeAnythingRuns) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Script lines are numbered from 1, and a good first line must not hide or renumber a bad
    // second one. The expected texts are fragments, so the full message may say more.
    const Case cases[] = {{"wait soon\n", "script line 1: expected a number"},
                          {"frames 1\ncall Uimanager\n", "script line 2: expected TYPE.OPERATION"},
                          {"key escape\n", "only \"key back\""},
                          {"press\n", "missing its argument"},
                          // Numbers a whole-frame count cannot hold are refused, not run as 0 frames.
                          {"frames 1\nwait 1e300\n", "script line 2: seconds out of range"},
                          {"wait -1\n", "script line 1: seconds out of range"},
                          {"wait inf\n", "script line 1: seconds out of range"},
                          {"wait nan\n", "script line 1: seconds out of range"},
                          {"frames 3000000000\n", "script line 1: expected a whole number of frames"},
                          {"frames 2.5\n", "script line 1: expected a whole number of frames"}};
    for (auto& c : cases) {
        std::string error;
        // checkScript() gets only the text and no Harness, so no step can take effect here.
        EXPECT_FALSE(checkScript(c.script, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A script path that is not a file is named before anything runs; a fifo would wait for a writer.
TEST(Script, AScriptPathThatIsNotAFileIsNamed) {
    auto dir = freshTestFolder("script-kinds-");
    std::filesystem::create_directories(dir / "folder");
    ::mkfifo((dir / "pipe").c_str(), 0644);
    // Nothing is created under the name "missing", so the three cases cover a folder, a pipe and
    // an absent path.
    const std::pair<std::string, std::string> cases[] = {{"folder", "a folder, not a file"},
                                                         {"pipe", "a named pipe (fifo), not a file"},
                                                         {"missing", "no such file"}};
    for (auto& [name, said] : cases) {
        std::string text, error;
        EXPECT_FALSE(readScriptFile((dir / name).string(), text, error)) << name;
        // The whole message is compared, including the full path, so a change of wording has to be
        // made here too.
        EXPECT_EQ(error, "cannot read script: " + said + ": " + (dir / name).string());
    }
}

}  // namespace qelt::test
