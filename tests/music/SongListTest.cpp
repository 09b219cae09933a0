// Scanning the storage for songs: which files are listed, in which order, and what a second
// showing, a pick during the scan, an unreadable folder, the close control and a song that cannot
// be read do.
#include <linux/capability.h>
#include <sys/syscall.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "AppFixture.h"
#include "music/Music_item.h"
#include "music/Music_panel.h"
#include "music/SongNotice.h"
#include "platform/ui/Text.h"
#include "shell/VideoEditor.h"

namespace qelt::test {
namespace {

// Gives the tests three views to compare: the songs on disk, the rows in the list and the lines in
// the log.
class SongList : public EditorApp {
  protected:
    // Goes through the running app's UI manager, so editor() must have been called first; the same
    // holds for the helpers below that use panel().
    Music_panel& panel() { return *Uimanager::instance().music_Panel; }
    Node& content() { return *panel().contentTransform; }
    // Song paths the scan should find, in file-system order: every .mp3/.wav one level down.
    std::vector<std::string> expected() {
        // Directory order is unspecified, so the expected order is read from disk instead of
        // written out. It holds as long as the folders don't change before the scan.
        std::vector<std::string> out;
        for (auto& dir : fs::directory_iterator(storage)) {
            if (!dir.is_directory()) continue;
            // With an error code, a folder that can't be opened yields an empty range instead of
            // throwing.
            std::error_code ec;
            for (auto& f : fs::directory_iterator(dir.path(), ec)) {
                std::string p = storage.string() + "/" + dir.path().filename().string() + "/" +
                                f.path().filename().string();
                if (f.is_regular_file() && (p.ends_with(".mp3") || p.ends_with(".wav"))) out.push_back(p);
            }
        }
        return out;
    }
    // The loading image is the tests' sign that a scan is under way. It also stays up after a scan
    // that failed at the storage root, so finishScan() doesn't suit that case.
    bool scanning() { return panel().Loading_img->activeSelf(); }
    void finishScan() {
        // The outcome of runUntil is dropped, so a scan that never ends shows up only in the
        // checks that follow.
        harness->runUntil([&] { return !scanning(); }, 300), harness->frames(2);
    }
    std::vector<std::string> rowPaths() {
        std::vector<std::string> out;
        // Children without a Music_item, such as the permanent ListEnd, are passed over. Paths
        // come out in child order, top row first.
        for (auto& ch : content().children())
            if (auto* item = ch->getComponent<Music_item>()) out.push_back(item->path);
        return out;
    }
    std::vector<std::string> filesLines() {
        std::vector<std::string> out;
        // Sees whatever the log has gathered, so a test that compares these lines clears the log
        // before the action it is about.
        for (auto& t : Log::texts())
            if (t.starts_with("Files:::")) out.push_back(t);
        return out;
    }
};

// A list with no song says where songs go (the songs of an album folder two levels down are not
// found); once there is one, the list says what it lists again.
TEST_F(SongList, AListWithNoSongSaysWhereSongsGo) {
    touch("Music/Album/deep.mp3");
    Harness& h = editor();
    Text& end = *panel().listEnd;
    h.call("Uimanager.OnMusic_btn");
    finishScan();
    EXPECT_TRUE(rowPaths().empty());
    EXPECT_TRUE(end.node().activeInHierarchy());
    EXPECT_EQ(end.text, "No songs found. Put .mp3 or .wav files in a folder of your storage, e.g. " +
                            storage.string() + "/Music");
    ASSERT_TRUE(h.press("SongListCloseButton"));
    touch("Music/near.mp3");
    h.call("Uimanager.OnMusic_btn");
    finishScan();
    EXPECT_EQ(rowPaths().size(), 1u);
    EXPECT_EQ(end.text, "Songs from the folders of your storage");
}

TEST_F(SongList, ListsSongsOneLevelDownWithExactSuffixesNewestFirst) {
    touch("top.mp3");
    touch("Music/a.mp3");
    touch("Music/b.wav");
    touch("Music/C.MP3");
    touch("Music/d.Wav");
    touch("Music/song.mp3.txt");
    touch("Music/Deep/e.mp3");
    touch("Downloads/f.mp3");
    touch("Empty/readme.txt");
    const std::vector<std::string> want = expected();
    // Only Music/a.mp3, Music/b.wav and Downloads/f.mp3 qualify. The others fail by depth
    // (top.mp3, Deep/e.mp3), by upper-case letters in the suffix (C.MP3, d.Wav) or by another
    // ending (song.mp3.txt, readme.txt).
    ASSERT_EQ(want.size(), 3u);
    Harness& h = editor();
    Log::clear();
    h.call("Uimanager.OnMusic_btn");
    EXPECT_TRUE(scanning());
    finishScan();
    EXPECT_EQ(panel().mp3, want);
    EXPECT_EQ(panel().path, storage.string());
    std::vector<std::string> rows = rowPaths();
    // Each new row goes in at the top, so the rows read backwards compared with the order in which
    // the songs were found.
    std::reverse(rows.begin(), rows.end());
    EXPECT_EQ(rows, want) << "the last song found is at the top";
    EXPECT_EQ(content().child(content().childCount() - 1)->name, "ListEnd")
        << "the permanent last child stays last";
    std::vector<std::string> lines;
    for (auto& p : want) lines.push_back("Files:::" + fs::path(p).filename().string());
    EXPECT_EQ(filesLines(), lines);
    auto* top = content().child(0)->getComponent<Music_item>();
    EXPECT_EQ(top->Name->text, fs::path(want.back()).filename().string());
    EXPECT_FALSE(scanning());
}

TEST_F(SongList, MakesOneRowPerFrame) {
    for (int i = 0; i < 5; ++i) touch("Music/s" + std::to_string(i) + ".mp3");
    Harness& h = editor();
    h.call("Uimanager.OnMusic_btn");
    // The first row is there as soon as the button call returns, before any frame: the counts run
    // 1, 2, 3, 4, 5, and the sixth check sees 5 again because the songs have run out.
    for (size_t frame = 0; frame < 6; ++frame) {
        EXPECT_EQ(rowPaths().size(), std::min<size_t>(frame + 1, 5)) << "after " << frame << " frames";
        h.frames(1);
    }
}

TEST_F(SongList, NoSongsLeavesOnlyThePermanentChild) {
    touch("Music/notes.txt");
    Harness& h = editor();
    h.call("Uimanager.OnMusic_btn");
    finishScan();
    // The one child left is ListEnd, which is not a row.
    EXPECT_EQ(content().childCount(), 1u);
    EXPECT_FALSE(scanning());
    EXPECT_TRUE(panel().mp3.empty());
}

TEST_F(SongList, ShowingAgainReplacesTheRowsAndKeepsEveryPathFound) {
    touch("Music/a.mp3");
    touch("Music/b.mp3");
    const std::vector<std::string> want = expected();
    Harness& h = editor();
    h.call("Uimanager.OnMusic_btn");
    finishScan();
    panel().node().setActive(false);
    h.frames(1);
    h.call("Uimanager.OnMusic_btn");
    finishScan();
    EXPECT_EQ(rowPaths().size(), 2u);
    // Two rows plus ListEnd make three, so the rows of the first showing are gone. The mp3 list is
    // not emptied between showings, and holds both songs twice.
    EXPECT_EQ(content().childCount(), 3u);
    std::vector<std::string> twice = want;
    twice.insert(twice.end(), want.begin(), want.end());
    EXPECT_EQ(panel().mp3, twice);
}

TEST_F(SongList, APickDuringTheScanPlaysHidesAndStopsIt) {
    // The scan would accept touched files, but this pick has to play, so the rows are copies of
    // one real song.
    fs::path real = song("Music/s0.wav", 2);
    for (int i = 1; i < 6; ++i) fs::copy_file(real, storage / "Music" / ("s" + std::to_string(i) + ".wav"));
    Harness& h = editor();
    h.call("Uimanager.OnMusic_btn");
    h.frames(1);
    // One row from the call and one from the frame, out of six songs: the scan is still in
    // progress when the pick is made.
    ASSERT_EQ(rowPaths().size(), 2u);
    auto* row = content().child(0)->getComponent<Music_item>();
    Log::clear();
    row->OnItemClick();
    const size_t found = panel().mp3.size();
    EXPECT_FALSE(panel().node().activeSelf());
    EXPECT_TRUE(player().isPlaying());
    h.frames(10);
    EXPECT_EQ(panel().mp3.size(), found) << "the scan stopped";
    // The log was cleared just before the pick, so a line found here could only come from a scan
    // that went on.
    EXPECT_TRUE(filesLines().empty());
    EXPECT_EQ(Uimanager::instance().DownloadedClip, player().getClip());
}

TEST_F(SongList, PickingLogsTheFourPathLines) {
    fs::path picked = song("Music/tune.wav", 1);
    for (bool loop : {false, true}) {
        Harness& h = editor();
        // The pick logs the loop setting of the player, so it has to be set before the row is
        // pressed.
        player().loop = loop;
        h.call("Uimanager.OnMusic_btn");
        finishScan();
        Log::clear();
        ASSERT_TRUE(h.press("Music_item"));
        std::vector<std::string> want = {"Path: WWW =qelt.MediaRequest", "Path: STR =" + picked.string(),
                                         "Path: Enter", std::string("Loop:= ") + (loop ? "True" : "False")};
        std::vector<std::string> got = Log::texts();
        // Other log lines may fall between the four, but these must appear once each and in this
        // order.
        std::erase_if(
            got, [](const std::string& t) { return !t.starts_with("Path: ") && !t.starts_with("Loop:= "); });
        EXPECT_EQ(got, want);
        EXPECT_FALSE(panel().node().activeSelf());
    }
}

// Drops the capabilities that let root read any folder, for this thread, while it lives.
class NoReadOverride {
  public:
    // Only the effective set is reduced. The permitted set keeps both capabilities, which is what
    // lets the destructor raise them again. If either call fails, active_ stays false and nothing
    // is restored.
    NoReadOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        // Version 3 of the interface splits the 64 capability bits over two structures; both
        // capabilities dropped here have low numbers and sit in the first.
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~NoReadOverride() {
        // Runs when the guard leaves the test body, so TearDown has the full rights back when it
        // deletes the folder.
        if (active_) syscall(SYS_capset, &header_, saved_);
    }

  private:
    // The zeroed pid means the calling thread. Other threads already running keep their
    // capabilities.
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

TEST_F(SongList, AnUnreadableFolderIsSkippedAndTheOthersAreListed) {
    touch("A/one.mp3");
    touch("Locked/hidden.mp3");
    touch("Z/two.wav");
    // The link's target doesn't exist, so the entry is not a directory and must not be reported as
    // a skipped one.
    fs::create_symlink(storage / "gone", storage / "Broken");
    fs::permissions(storage / "Locked", fs::perms::none);
    Harness& h = editor();
    NoReadOverride guard;
    // Opens the folder once to learn whether the lock has any effect on this process. If it opens
    // without error, the scan would list hidden.mp3 as well and the expectations below would not
    // apply.
    std::error_code probe;
    fs::directory_iterator(storage / "Locked", probe);
    if (!probe) GTEST_SKIP() << "this process can read a folder without read permission";
    h.call("Uimanager.OnMusic_btn");
    finishScan();
    std::vector<std::string> names;
    for (auto& p : panel().mp3) names.push_back(fs::path(p).filename().string());
    // Folders are visited in an unspecified order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.mp3", "two.wav"}));
    size_t skipped = 0;
    for (auto& t : Log::texts())
        if (t.starts_with("song list: skipped ")) {
            ++skipped;
            EXPECT_NE(t.find("/Locked"), std::string::npos) << t;
        }
    EXPECT_EQ(skipped, 1u) << "one line for the locked folder; the dangling link is no folder at all";
    EXPECT_FALSE(scanning());
}

TEST_F(SongList, AnUnreadableRootEndsTheScanWithTheIndicatorShown) {
    touch("Music/a.mp3");
    Harness& h = editor();
    // The root is locked only after the app has started, so that the scan is what meets the error.
    // TearDown gives the owner access again before it removes the folder.
    fs::permissions(storage, fs::perms::none);
    NoReadOverride guard;
    std::error_code probe;
    fs::directory_iterator(storage, probe);
    if (!probe) GTEST_SKIP() << "this process can read a folder without read permission";
    h.call("Uimanager.OnMusic_btn");
    // Steps a fixed number of frames instead of calling finishScan(), because the indicator is
    // expected to stay up.
    h.frames(3);
    EXPECT_TRUE(scanning());
    EXPECT_TRUE(Log::contains("Exception: Music_panel.GetallMusicFromStorage: cannot list the songs"));
}

TEST_F(SongList, TheCloseControlHidesTheListStopsItsScanAndPicksNothing) {
    fs::path real = song("Music/s0.wav", 1);
    for (int i = 1; i < 6; ++i) fs::copy_file(real, storage / "Music" / ("s" + std::to_string(i) + ".wav"));
    Harness& h = editor();
    // The clip held before the list is opened; the later comparison is by pointer, so even
    // reloading the same song would be noticed.
    const auto held = player().getClip();
    // The second round shows that a scan stopped by closing doesn't keep the next showing from
    // starting a new one.
    for (int round = 0; round < 2; ++round) {
        h.call("Uimanager.OnMusic_btn");
        h.frames(1);
        ASSERT_TRUE(scanning()) << "round " << round;
        ASSERT_TRUE(h.press("SongListCloseButton")) << "round " << round;
        EXPECT_FALSE(panel().node().activeSelf());
        const size_t found = panel().mp3.size();
        h.frames(10);
        EXPECT_EQ(panel().mp3.size(), found) << "the scan stopped, round " << round;
        EXPECT_EQ(player().getClip(), held) << "closing picks no song";
        EXPECT_TRUE(Uimanager::instance().videoEditor->node().activeInHierarchy());
    }
}

TEST_F(SongList, APickedSongThatCannotBeReadIsSaidOnScreenForAMomentAndTheListCloses) {
    // A file is prepared in two stages because the scan has to list it first: make creates it
    // before the list is shown, and beforePick may remove or lock it once its row exists.
    struct Case {
        std::string file;
        std::function<void(const fs::path&)> make;  // the file, made before the list is shown
        std::function<void(const fs::path&)> beforePick;
        std::string reason;
    };
    auto text = [](const fs::path& p) { std::ofstream(p) << "these are notes, not a song"; };
    auto none = [](const fs::path&) {};
    // The first two files have unusable contents, while the last two change between scan and pick.
    // The braces in the empty.wav case matter: with parentheses the statement would be read as a
    // declaration of p and open nothing.
    std::vector<Case> cases = {
        {"notes.mp3", text, none, "not an audio file"},
        {"empty.wav", [](const fs::path& p) { std::ofstream{p}; }, none, "not an audio file"},
        {"gone.mp3", text, [](const fs::path& p) { fs::remove(p); }, "no such file"},
        {"locked.mp3", text, [](const fs::path& p) { fs::permissions(p, fs::perms::none); },
         "permission denied"},
    };
    // One app serves all the cases, so each must end with the notice down again, or the next could
    // pass on a leftover.
    Harness& h = editor();
    auto* notice = Engine::instance().findObjectOfType<SongNotice>();
    ASSERT_NE(notice, nullptr);
    for (const Case& c : cases) {
        const fs::path p = storage / "Music" / c.file;
        fs::create_directories(p.parent_path());
        c.make(p);
        h.call("Uimanager.OnMusic_btn");
        finishScan();
        c.beforePick(p);
        // Root reads a locked file anyway; the decoder threads the pick starts inherit the drop.
        std::optional<NoReadOverride> guard;
        if (c.file == "locked.mp3") {
            guard.emplace();
            // Tries the file itself, since dropping the capabilities may have failed or not been
            // enough. If it still opens, the permission case can't be produced and is left out.
            if (std::ifstream(p).is_open()) {  // this process may still read it
                fs::remove(p);
                continue;
            }
        }
        ASSERT_TRUE(h.press("Music_item")) << c.file;
        EXPECT_FALSE(panel().node().activeSelf()) << c.file;
        h.frames(1);
        EXPECT_TRUE(Log::contains("cannot read song: " + c.reason + ": " + p.string())) << c.file;
        EXPECT_TRUE(notice->box->activeInHierarchy()) << c.file;
        // The notice names just the file, while the log line carries its full path.
        EXPECT_EQ(notice->message->text, "Can't play " + c.file + ": " + c.reason);
        // The two waits bracket the moment of hiding: 0.2 s before shownSeconds the notice is
        // still up, and 0.2 s after it is down.
        h.wait(notice->shownSeconds - 0.2);
        EXPECT_TRUE(notice->box->activeInHierarchy()) << "still up just before its time, " << c.file;
        h.wait(0.4);
        EXPECT_FALSE(notice->box->activeInHierarchy()) << "down after its time, " << c.file;
        h.wait(1);
        EXPECT_FALSE(notice->box->activeInHierarchy()) << "said once, " << c.file;
        std::error_code ec;
        // Leaves one song in the folder per case, so pressing Music_item in the next one can't hit
        // an old row.
        fs::remove(p, ec);
    }
    // A song that plays says nothing.
    song("Music/tune.wav", 1);
    h.call("Uimanager.OnMusic_btn");
    finishScan();
    ASSERT_TRUE(h.press("Music_item"));
    h.frames(2);
    EXPECT_TRUE(player().isPlaying());
    EXPECT_FALSE(notice->box->activeInHierarchy());
}

}  // namespace
}  // namespace qelt::test
