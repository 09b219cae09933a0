// Recordings whose file cannot be written: one clean log line, no file left, and the app home.
#include <fcntl.h>

#include "RecordingFixture.h"

namespace qelt::test {

struct FailureCase {
    const char* name;
    bool diskFull;  // else the app folder is removed while recording
};

// Joins the recording fixture to the parameter, so every case gets its own storage folder and a
// bridge with no recorded calls.
class RecordingFailure : public RecordingTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RecordingFailure, LeavesNoFileAndBringsTheAppHome) {
    int fd = -1;
    if (GetParam().diskFull) {
        // Opening `/dev/full` succeeds and each write to it then fails with "no space left", which
        // gives a full disk without filling one.
        fd = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(fd, 0);
        RecordingOutput::setOutputFd(fd);
    }
    startToHome();
    openSizePanel(makeTone(songs, 2.0));
    // Failed recordings count as completed too, so the wait below ends on a failure as it would on
    // a success.
    const int before = cam().completedRecordings;
    harness->press("Size360Button");
    // 15 frames are half a second at 30 frames a second: the recording of the 2-second song is
    // under way when the folder goes.
    harness->frames(15);
    if (!GetParam().diskFull) std::filesystem::remove_all(appFolder());
    ASSERT_TRUE(harness->runUntil([&] { return cam().completedRecordings > before; }, 150));
    harness->frames(2);
    // Closed only after the recording has reported, as the recorder may write to the descriptor
    // until then.
    if (fd >= 0) ::close(fd);

    EXPECT_FALSE(cam().lastResult.ok);
    EXPECT_TRUE(shown("Main_panel"));
    EXPECT_FALSE(shown("Editor"));
    EXPECT_FALSE(cam().Loader->activeInHierarchy());
    EXPECT_TRUE(Log::contains("recording failed: "));
    if (GetParam().diskFull) {
        EXPECT_TRUE(Log::contains("the disk is full"));
    }
    // `filesIn` swallows the error for a missing folder and returns an empty list, so this check
    // also holds when the folder was removed.
    EXPECT_TRUE(filesIn(appFolder()).empty());
    EXPECT_TRUE(JavaBridge::pluginPaths().empty());
    EXPECT_TRUE(JavaBridge::scannedFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Writes, RecordingFailure,
                         ::testing::Values(FailureCase{"DiskFull", true},
                                           FailureCase{"FolderRemoved", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace qelt::test
