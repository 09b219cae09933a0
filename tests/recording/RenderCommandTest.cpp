// `qelt render` as a user runs it: the file ffprobe sees, where it lands, and the exit statuses.
#include <fstream>
#include <regex>

#include "RecordingFixture.h"
#include "support/QeltCommand.h"

namespace qelt::test {

// `qelt render` with `args`; its standard error is left out, so `out` is what a script reads.
CommandResult render(const std::string& args) {
    // The command runs as a process of its own, so these tests judge it by its exit status, its
    // output and the files it leaves; the fixture's harness is not started.
    return runShell(qeltCommand("render " + args) + " 2>/dev/null");
}

// `size` is the `--size` value and equals the width. The height follows 9:16: for 480 that would
// be 853.33, and the case expects 854, an even number, as yuv420p stores colour at half the width
// and height.
struct SizeCase {
    int size, width, height;
};

class RenderSize : public RecordingTest, public ::testing::WithParamInterface<SizeCase> {};

// The last line of the output has to be the path of the video; everything after the status check
// depends on it.
TEST_P(RenderSize, WritesAPortraitH264AacVideoOfTheSong) {
    const SizeCase c = GetParam();
    CommandResult r = render("'" + makeTone(songs, 6.0) + "' --size " + std::to_string(c.size) +
                             " --storage '" + storage.string() + "'");
    ASSERT_EQ(r.status, 0);
    const std::string path = lastLine(r.out);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), appFolder());
    // The `(_\d{2}){5}` group covers month, day, hour, minute and second; the three digits at the
    // end are milliseconds.
    EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(),
                                 std::regex(R"(recording_\d{4}(_\d{2}){5}_\d{3}\.mp4)")));
    EXPECT_EQ(filesIn(appFolder()).size(), 1u);  // no temporary file left

    auto p = probe(path);
    auto v = stream(p, "video"), a = stream(p, "audio");
    EXPECT_EQ(v.value("codec_name", ""), "h264");
    EXPECT_EQ(v.value("pix_fmt", ""), "yuv420p");
    EXPECT_EQ(v.value("width", 0), c.width);
    EXPECT_EQ(v.value("height", 0), c.height);
    EXPECT_EQ(v.value("r_frame_rate", ""), "30/1");
    // The average rate equals the nominal one only if no frames are missing or unevenly timed over
    // the video's length.
    EXPECT_EQ(v.value("avg_frame_rate", ""), "30/1");
    EXPECT_EQ(a.value("codec_name", ""), "aac");
    EXPECT_EQ(a.value("sample_rate", ""), "48000");
    EXPECT_EQ(a.value("channels", 0), 2);
    // One frame, 1/30 s, plus a millisecond for rounding is allowed: about 5.966 to 6.034 seconds
    // pass.
    EXPECT_NEAR(std::stod(p["format"].value("duration", "0")), 6.0, 1.0 / 30 + 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Presets, RenderSize,
                         ::testing::Values(SizeCase{360, 360, 640}, SizeCase{480, 480, 854},
                                           SizeCase{720, 720, 1280}),
                         [](const auto& info) { return std::to_string(info.param.size); });

// The song runs past the 15-second limit, so the limit sets the length. The copy is compared with
// the stored video by size only, not byte by byte.
TEST_F(RecordingTest, RenderOfTheDemoSongStopsAtFifteenSecondsAndCopiesTheVideo) {
    const std::string copy = (storage / "copy.mp4").string();
    CommandResult r = render("'" + demoSong() + "' --size 360 --storage '" + storage.string() +
                             "' --output '" + copy + "'");
    ASSERT_EQ(r.status, 0);
    auto p = probe(lastLine(r.out));
    EXPECT_NEAR(std::stod(p["format"].value("duration", "0")), 15.0, 1.0 / 30 + 1e-3);
    EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(lastLine(r.out)));
}

TEST_F(RecordingTest, RenderWritesIntoAStorageFolderWhosePathHoldsTheMarks) {
    const std::string song = makeTone(songs, 1.0);
    for (const char* name : {"my@music", "AndroidStuff", "a@b/Android"}) {
        SCOPED_TRACE(name);
        // Only the last part of the name is used for the parent, so the mark occurs twice in the
        // path: `a@b/Android` gives `outside` = `Android` and `chosen` = `Android/a@b/Android`
        // below the storage.
        const std::filesystem::path outside = storage / std::filesystem::path(name).filename();
        const std::filesystem::path chosen = outside / name;
        CommandResult r = render("'" + song + "' --size 360 --storage '" + chosen.string() + "'");
        ASSERT_EQ(r.status, 0);
        // Catches a path cut at either mark, since the video would then land above the chosen
        // folder.
        EXPECT_EQ(std::filesystem::path(lastLine(r.out)).parent_path(), chosen / "Corvatel_qelt");
        EXPECT_EQ(filesIn(chosen / "Corvatel_qelt").size(), 1u);
        const auto made = madeOutside(outside, chosen);
        // `made.front()` is evaluated only when the expectation fails, that is when `made` has an
        // entry, so an empty list is never read.
        EXPECT_TRUE(made.empty()) << "created outside the storage folder: " << made.front();
    }
}

TEST_F(RecordingTest, RenderExitStatuses) {
    std::filesystem::create_directories(storage);
    const std::string notAudio = (storage / "notes.mp3").string();
    std::ofstream(notAudio) << "not a song";
    // Status 3 stands for a song that cannot be used, whether its content is no audio or the file
    // does not exist.
    EXPECT_EQ(render("'" + notAudio + "' --storage '" + storage.string() + "'").status, 3);
    EXPECT_EQ(
        render("'" + (storage / "missing.wav").string() + "' --storage '" + storage.string() + "'").status,
        3);
    // Status 2 stands for a wrong command line: 1080 is not an accepted size, and the next call
    // names no song at all.
    EXPECT_EQ(render("'" + makeTone(songs, 1.0) + "' --size 1080").status, 2);
    EXPECT_EQ(render("").status, 2);
    // A file where the app folder should be: the video cannot be written.
    std::ofstream(appFolder()) << "in the way";
    CommandResult r =
        render("'" + makeTone(songs, 1.0) + "' --size 360 --storage '" + storage.string() + "'");
    // The song and size are valid here, so only the blocked folder can cause the failure; status 4
    // keeps it apart from a bad song.
    EXPECT_EQ(r.status, 4);
    // The file in the way must survive: the command may not replace it with a folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(appFolder()));
}

}  // namespace qelt::test
