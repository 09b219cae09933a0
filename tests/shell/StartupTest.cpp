/*
 * Drives the app headless from the splash scene and checks what start-up logs, writes to disk and
 * draws. The tests get their harness from the fixture's app(), which ends the run before it, so
 * the engine and log are those of the newest run. Positions of line prefixes in the log prove the
 * order of steps, and a missing prefix proves that a step was skipped. Runs inside one test share
 * a storage folder, so what the first leaves there changes the second.
 */
#include <algorithm>

#include "ShellFixture.h"
#include "platform/android/Permissions.h"
#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Image.h"
#include "shell/Loading1.h"

namespace qelt::test {

using Lines = std::vector<std::string>;

// Gives the first line that starts with the prefix, or -1. rfind from position 0 can match only at
// the start of the line.
long indexOf(const Lines& lines, const std::string& prefix) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](auto& l) { return l.rfind(prefix, 0) == 0; });
    return it == lines.end() ? -1 : long(it - lines.begin());
}

TEST_F(AppTest, StartUpFillsTheSplashThenPreparesTheAppFolderOnce) {
    Harness& h = app();
    h.start("Splash");
    h.frames(600);
    Lines log = h.log();
    long ads = indexOf(log, "Ads Cmt Admob int");
    long path = indexOf(log, "APPLICATIONPATH:::::::::");
    long done = indexOf(log, "DONE");
    ASSERT_GE(ads, 0);
    ASSERT_GE(path, 0);
    // The UI manager lives in the main scene, which activates only after the fill.
    EXPECT_LT(ads, path);
    EXPECT_EQ(done, path + 1);
    EXPECT_EQ(log[path], "APPLICATIONPATH:::::::::" + Application::persistentDataPath());
    EXPECT_EQ(Engine::instance().activeScene()->name(), "Main Scean");
    EXPECT_TRUE(std::filesystem::is_directory(storage / "Corvatel_qelt"));
    EXPECT_EQ(Screen::sleepTimeout(), Screen::kNeverSleep);

    // Same storage, so the app folder exists by now: the path is logged again but DONE is not.
    Harness& again = app();
    again.start("Splash");
    again.frames(600);
    EXPECT_GE(indexOf(again.log(), "APPLICATIONPATH"), 0);
    EXPECT_EQ(indexOf(again.log(), "DONE"), -1);
}

TEST_F(AppTest, TwoRunsWithTheSameSeedLogTheSame) {
    auto run = [this] {
        Harness& h = app(7);
        h.start("Splash");
        h.frames(200);
        h.press("PlayButton");
        h.frames(30);
        return h.log();
    };
    Lines first = run();
    // The second run must find the storage as the first did, since an existing app folder changes
    // the log.
    std::filesystem::remove_all(storage / "Corvatel_qelt");
    EXPECT_EQ(first, run());
}

TEST_F(AppTest, SplashFillTakesDurationAfterTheDelayAndAZeroDurationSkipsIt) {
    struct Case {
        float delayStart, duration;
        int fillFrames;  // frames on which the bar was written
    };
    // 2.5 s is 75 frames at 30 a second; zero and negative durations never write the bar.
    for (Case c : {Case{0.5f, 2.5f, 75}, Case{0.5f, 0.0f, 0}, Case{0.0f, -1.0f, 0}}) {
        Harness& h = app();
        h.start("Splash");
        auto* loader = Engine::instance().findObjectOfType<Loading1>();
        ASSERT_NE(loader, nullptr);
        loader->delayStart = c.delayStart;
        loader->duration = c.duration;
        // The splash goes away with the switch that follows the log line: read the bar while it lives.
        Ref<Image> bar(loader->image.get());
        int writes = 0;
        float last = bar->fillAmount;
        bool logged = false;
        for (int f = 0; f < 200 && !logged; ++f) {
            h.frames(1);
            logged = Log::contains("Ads Cmt Admob int");
            // The log is read before this check, so the frame that destroys the bar still counts
            // as logged, and `last` keeps the final fill seen.
            if (!bar) break;
            if (bar->fillAmount != last) ++writes;
            last = bar->fillAmount;
        }
        EXPECT_TRUE(logged);
        EXPECT_NEAR(writes, c.fillFrames, 1) << "duration " << c.duration;
        if (c.fillFrames > 0) {
            EXPECT_FLOAT_EQ(last, 1.0f);
        }
    }
}

}  // namespace qelt::test
