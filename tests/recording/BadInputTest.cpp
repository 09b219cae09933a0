// Hostile input and interrupted runs: every class of bad song, storage or output path gets its own
// message and exit status, nothing aborts, and no file is left in the app folder; a killed or
// stopped recording leaves no temporary file behind once the app starts again.
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "RecordingFixture.h"
#include "platform/engine/SceneLoader.h"
#include "platform/gallery/GalleryPicker.h"
#include "shell/ButtonController.h"
#include "support/QeltCommand.h"

extern char** environ;

namespace qelt::test {
namespace {

namespace fs = std::filesystem;

// A `qelt` process with its output in files, so a test can signal it while it runs.
class QeltProcess {
  public:
    // `prefix` goes in front of the program (e.g. `withoutReadOverride()`).
    QeltProcess(const std::vector<std::string>& args, const fs::path& logs,
                const std::vector<std::string>& prefix = {})
        : out_(logs / "out"), err_(logs / "err") {
        fs::create_directories(logs);
        std::vector<std::string> argv = prefix;
        argv.push_back(QELT_BINARY);
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawnp(&pid_, raw[0], &files, nullptr, raw.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~QeltProcess() {
        if (pid_ > 0 && status_ == kRunning) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    void signal(int s) const { ::kill(pid_, s); }
    // The exit status, or 1000 + the signal that ended it.
    int wait() {
        int raw = 0;
        if (status_ == kRunning && ::waitpid(pid_, &raw, 0) == pid_)
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
        return status_;
    }
    std::string out() const { return read(out_); }
    std::string err() const { return read(err_); }

  private:
    static constexpr int kRunning = -1;
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path out_, err_;
    pid_t pid_ = -1;
    int status_ = kRunning;
};

std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> parts;
    for (auto& name : filesIn(folder))
        if (name.ends_with(".part")) parts.push_back(name);
    return parts;
}

bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A small file system of its own, for a full disk or a read-only mount; empty when this process
// may not mount (not root, or a container without the right).
struct TinyMount {
    TinyMount(const fs::path& at, const char* options) : path(at) {
        fs::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) path.clear();
    }
    ~TinyMount() {
        if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
    }
    fs::path path;
};

class BadInput : public RecordingTest {
  protected:
    // Every kind of song path that cannot make a video, made in `dir`, and what is said about it.
    struct SongCase {
        std::string name, path, said;
        bool locked = false;  // run without root's right to read any file
    };
    std::vector<SongCase> badSongs(const fs::path& dir) {
        fs::create_directories(dir / "folder.mp3");
        ::mkfifo((dir / "pipe.mp3").c_str(), 0644);
        fs::create_symlink("loop_b.mp3", dir / "loop_a.mp3");
        fs::create_symlink("loop_a.mp3", dir / "loop_b.mp3");
        std::ofstream(dir / "notes.mp3") << "not a song";
        std::ofstream(dir / "empty.mp3");
        fs::create_symlink("gone.mp3", dir / "dangling.mp3");
        std::string blip = (dir / "blip.wav").string();
        std::system(
            ("ffmpeg -v error -y -f lavfi -i sine=duration=0.01 -ac 2 -ar 48000 '" + blip + "'").c_str());
        std::vector<SongCase> cases = {
            {"missing", (dir / "missing.wav").string(), "cannot read song: no such file"},
            {"folder", (dir / "folder.mp3").string(), "cannot read song: a folder, not a file"},
            {"fifo", (dir / "pipe.mp3").string(), "cannot read song: a named pipe (fifo), not a file"},
            {"device", "/dev/zero", "cannot read song: a device, not a file"},
            {"symlink loop", (dir / "loop_a.mp3").string(),
             "cannot read song: a loop of symbolic links, not a file"},
            {"not audio", (dir / "notes.mp3").string(), "cannot read song: not an audio file"},
            {"empty", (dir / "empty.mp3").string(), "cannot read song: not an audio file"},
            {"dangling symlink", (dir / "dangling.mp3").string(), "cannot read song: no such file"},
            {"too short", blip, "the song is too short to record (0.010 s"}};
        const fs::path locked = dir / "locked.wav";
        fs::copy_file(blip, locked);
        if (lockAway(locked))
            cases.push_back({"no permission", locked.string(),
                             "cannot read song: permission denied: " + locked.string(), true});
        return cases;
    }
    void expectNothingInTheAppFolder(const std::string& what) {
        EXPECT_TRUE(filesIn(appFolder()).empty()) << what << " left a file in the app folder";
    }
};

TEST_F(BadInput, RenderSaysWhatEachBadInputIsAndLeavesNothing) {
    const fs::path bad = storage / "Music";
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        std::string said;
        std::vector<std::string> prefix = {};
    };
    std::vector<Case> cases;
    for (auto& s : badSongs(bad))
        cases.push_back({s.name,
                         {"render", s.path, "--storage", storage.string()},
                         3,
                         s.said,
                         s.locked ? withoutReadOverride() : std::vector<std::string>{}});
    const std::string tone = makeTone(songs, 1.0);
    std::ofstream(storage / "a file") << "x";
    cases.push_back(
        {"storage is a file",
         {"render", tone, "--storage", (storage / "a file").string()},
         6,
         "the storage folder cannot be used: " + (storage / "a file").string() + " is a file, not a folder"});
    cases.push_back({"storage under a file",
                     {"render", tone, "--storage", (storage / "a file" / "s").string()},
                     6,
                     "the storage folder cannot be used: cannot create " +
                         (storage / "a file" / "s").string() + ": " + (storage / "a file").string() +
                         " is a file, not a folder"});
    TinyMount readOnly(storage / "ro", "size=64k,mode=0555");
    if (!readOnly.path.empty()) {
        ::mount(nullptr, readOnly.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
        cases.push_back({"storage missing on a read-only mount",
                         {"render", tone, "--storage", (readOnly.path / "phone").string()},
                         6,
                         "Read-only file system"});
    }
    for (auto& c : cases) {
        QeltProcess p(c.args, storage / "logs" / c.name, c.prefix);
        EXPECT_EQ(p.wait(), c.status) << c.name << ": " << p.err();
        EXPECT_NE(p.err().find(c.said), std::string::npos) << c.name << ": " << p.err();
        expectNothingInTheAppFolder(c.name);
    }
}

// A copy that cannot be made (a full disk, a folder in the way, no folder to put it in) leaves
// what was at the target as it was, and no temporary file beside it; the video itself is made.
TEST_F(BadInput, AFailedOutputCopyKeepsTheFileThatWasThere) {
    struct Case {
        std::string name;
        fs::path target;
        std::string said;
    };
    std::vector<Case> cases = {
        {"a folder in the way", storage / "out" / "folder.mp4", "Is a directory"},
        {"no such folder", storage / "out" / "missing" / "song.mp4", "No such file or directory"},
        // Renamed onto, these would be replaced by the video (a device too, when run as root).
        {"a named pipe", storage / "out" / "pipe.mp4", "a named pipe (fifo), not a file"},
        {"a link to a device", storage / "out" / "null.mp4", "a device, not a file"},
    };
    fs::create_directories(storage / "out" / "folder.mp4");
    std::ofstream(storage / "out" / "folder.mp4" / "kept") << "inside";
    ASSERT_EQ(::mkfifo((storage / "out" / "pipe.mp4").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", storage / "out" / "null.mp4");
    TinyMount full(storage / "full", "size=16k");
    if (!full.path.empty()) {
        std::ofstream(full.path / "song.mp4") << "the video from yesterday";
        // libstdc++'s copy reports a full tmpfs as an input/output error: the reason is not checked.
        cases.push_back({"a full disk", full.path / "song.mp4", ""});
    }
    const std::string tone = makeTone(songs, 1.0);
    for (auto& c : cases) {
        QeltProcess p(
            {"render", tone, "--size", "360", "--storage", storage.string(), "--output", c.target.string()},
            storage / "logs" / c.name);
        EXPECT_EQ(p.wait(), 7) << c.name << ": " << p.err();
        EXPECT_NE(p.err().find("cannot copy the video to " + c.target.string() + ": " + c.said),
                  std::string::npos)
            << c.name << ": " << p.err();
        // The video itself was made and is named on stdout.
        EXPECT_TRUE(fs::is_regular_file(lastLine(p.out()))) << c.name << ": " << p.out();
    }
    auto kept = filesIn(storage / "out");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"folder.mp4", "null.mp4", "pipe.mp4"}));
    EXPECT_TRUE(fs::is_fifo(storage / "out" / "pipe.mp4"));
    EXPECT_EQ(fs::read_symlink(storage / "out" / "null.mp4"), "/dev/null");
    EXPECT_EQ(filesIn(storage / "out" / "folder.mp4"), std::vector<std::string>{"kept"});
    if (!full.path.empty()) {
        std::ifstream in(full.path / "song.mp4");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the video from yesterday");
        EXPECT_EQ(filesIn(full.path), std::vector<std::string>{"song.mp4"});
    }
}

// An --output that names the song or the photo itself (however it is spelt or linked to) would be
// replaced by the video: refused before anything starts, both kept. A link named as the output is
// only a name: the video takes its place and the song stays.
TEST_F(BadInput, AnOutputOntoTheSongOrThePhotoIsRefusedAndBothAreKept) {
    const fs::path in = storage / "in";
    fs::create_directories(in);
    const fs::path song = in / "song.wav", photo = in / "photo.png";
    fs::copy_file(makeTone(songs, 1.0), song);
    ASSERT_EQ(
        std::system(("ffmpeg -v error -f lavfi -i color=red:size=64x64 -frames:v 1 '" + photo.string() + "'")
                        .c_str()),
        0);
    fs::create_symlink("song.wav", in / "via link.wav");
    fs::create_symlink("song.wav", in / "link to song.mp4");
    auto bytes = [](const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const std::string songBytes = bytes(song), photoBytes = bytes(photo);
    struct Case {
        std::string name;
        fs::path songArg, output;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"the song", song, song, 2, "--output is the song itself, which the video would replace: "},
        {"the song spelt another way", song, in / "." / ".." / "in" / "song.wav", 2,
         "--output is the song itself"},
        {"the file a linked song stands for", in / "via link.wav", song, 2, "--output is the song itself"},
        {"the photo", song, photo, 2, "--output is the photo itself, which the video would replace: "},
        {"a link to the song", song, in / "link to song.mp4", 0, ""},
    };
    for (const Case& c : cases) {
        QeltProcess p({"render", c.songArg.string(), "--photo", photo.string(), "--size", "360", "--storage",
                       storage.string(), "--output", c.output.string()},
                      storage / "logs" / c.name);
        EXPECT_EQ(p.wait(), c.status) << c.name << ": " << p.err();
        EXPECT_NE(p.err().find(c.said), std::string::npos) << c.name << ": " << p.err();
        EXPECT_EQ(bytes(song), songBytes) << c.name << ": the song is kept";
        EXPECT_EQ(bytes(photo), photoBytes) << c.name << ": the photo is kept";
        if (c.status != 0) expectNothingInTheAppFolder(c.name);
    }
    EXPECT_FALSE(fs::is_symlink(in / "link to song.mp4")) << "the video took the link's name";
    EXPECT_EQ(stream(probe((in / "link to song.mp4").string()), "video").value("width", 0), 360);
}

TEST_F(BadInput, ScreenshotUnderAFileIsAMessageNotAnAbort) {
    std::ofstream(storage / "a file") << "x";
    QeltProcess p({"screenshot", "--storage", storage.string(), "--frames", "1", "-o",
                   (storage / "a file" / "shot.png").string()},
                  storage / "logs");
    EXPECT_EQ(p.wait(), 1) << p.err();
    EXPECT_NE(p.err().find("cannot write " + (storage / "a file" / "shot.png").string() + ": " +
                           (storage / "a file").string() + " is a file, not a folder"),
              std::string::npos)
        << p.err();
}

TEST_F(BadInput, ASongPickSaysWhatEachBadSongIsAndTheEditorGoesOn) {
    const auto cases = badSongs(storage / "Music");
    startToHome();
    harness->press("PlayButton");
    harness->frames(1);
    for (auto& c : cases) {
        if (c.name == "too short") continue;  // a short song is a song: it plays
        if (c.locked) continue;               // root reads it here; the song list's test covers it
        Log::clear();
        ASSERT_TRUE(harness->call("ButtonController.MusicGet", c.path)) << c.name;
        const std::string said = c.said + ": " + c.path;
        EXPECT_TRUE(harness->runUntil([&] { return Log::contains(said); }, 300)) << c.name;
        harness->frames(2);
        EXPECT_TRUE(shown("Editor")) << c.name;
        expectNothingInTheAppFolder(c.name);
    }
}

// Every point at which a scene or template file is loaded: at the start (the splash), in the
// background (the main scene and the templates it uses) and while the app runs (panels opened on
// demand). Each fault is named with its file and JSON path, and the app goes on where it was.
TEST_F(BadInput, ASceneOrTemplateBrokenAnywhereIsNamedWithItsPathAndTheAppGoesOn) {
    enum class Loaded { AtStart, InTheBackground, OnDemand };
    struct Case {
        std::string name, file, from, to;
        Loaded when;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"splash field of the wrong type",
         "scenes/splash.json",
         "\"fontSize\": 104",
         "\"fontSize\": \"big\"",
         Loaded::AtStart,
         {"splash.json: objects[1].children[2].components[0].fontSize: expected a number"}},
        {"splash scene name not a text",
         "scenes/splash.json",
         "\"scene\": \"Splash\"",
         "\"scene\": 5",
         Loaded::AtStart,
         {"splash.json: scene: expected a text"}},
        {"main field of the wrong type",
         "scenes/main_scean.json",
         "\"main_Panel\": \"#home:Main_panel\"",
         "\"main_Panel\": 5",
         Loaded::InTheBackground,
         {"main_scean.json: objects[0].components[0].main_Panel: expected a reference"}},
        {"main scene name not a text",
         "scenes/main_scean.json",
         "\"scene\": \"Main Scean\"",
         "\"scene\": 5",
         Loaded::InTheBackground,
         {"main_scean.json: scene: expected a text"}},
        {"unknown component",
         "scenes/main_scean.json",
         "\"type\": \"Uimanager\"",
         "\"type\": \"Uimanagr\"",
         Loaded::InTheBackground,
         {"main_scean.json: objects[0].components[0].type: unknown component type"}},
        {"unknown id",
         "scenes/main_scean.json",
         "\"#editor:VideoEditor\"",
         "\"#editr:VideoEditor\"",
         Loaded::InTheBackground,
         {"main_scean.json: objects[0].components[0].videoEditor: ", "editr"}},
        {"unknown operation",
         "scenes/splash.json",
         "\"op\": \"RateClick\"",
         "\"op\": \"RateClik\"",
         Loaded::AtStart,
         {"splash.json: ", "unknown operation \"RateClik\""}},
        {"template that is an array",
         "templates/recording/replay_cam.json",
         "",
         "[1, 2]",
         Loaded::InTheBackground,
         {"replay_cam.json: expected an object"}},
        {"picker template field of the wrong type",
         "templates/platform/gallery_picker.json",
         "\"sortingOrder\": 50",
         "\"sortingOrder\": \"top\"",
         Loaded::OnDemand,
         {"gallery_picker.json: components[0].sortingOrder: expected a number"}},
    };
    const fs::path assets = storage / "assets";
    const std::string shippedTemplates = SceneLoader::templateFolder();
    struct RestoreTemplates {
        std::string folder;
        ~RestoreTemplates() { SceneLoader::setTemplateFolder(folder); }
    } restore{shippedTemplates};
    for (auto& c : cases) {
        fs::remove_all(assets);
        fs::create_directories(assets);
        fs::copy(fs::path(QELT_ASSETS_DIR) / "scenes", assets / "scenes", fs::copy_options::recursive);
        fs::copy(fs::path(QELT_ASSETS_DIR) / "templates", assets / "templates", fs::copy_options::recursive);
        std::ifstream in(assets / c.file);
        std::string text(std::istreambuf_iterator<char>(in), {});
        if (c.from.empty()) {
            text = c.to;
        } else {
            ASSERT_NE(text.find(c.from), std::string::npos) << c.name;
            text.replace(text.find(c.from), c.from.size(), c.to);
        }
        std::ofstream(assets / c.file, std::ios::trunc) << text;

        HarnessOptions o;
        o.storage = storage.string();
        harness = std::make_unique<Harness>(o);
        Engine::instance().setSceneFolder((assets / "scenes").string());
        SceneLoader::setTemplateFolder((assets / "templates").string());
        std::string said;
        if (c.when == Loaded::AtStart) {
            try {
                harness->start("Splash");
            } catch (const SceneError& e) {
                said = e.what();
            }
        } else {
            harness->start("Splash");
            if (c.when == Loaded::OnDemand) {
                ASSERT_TRUE(harness->runUntil([] { return Uimanager::Instance.get() != nullptr; }, 300))
                    << c.name;
                harness->frames(2);
                harness->press("PlayButton");
                harness->frames(1);
                EXPECT_TRUE(harness->call("Uimanager.OnGalleryBnt_click", "")) << c.name;
            }
            EXPECT_TRUE(harness->runUntil([] { return !Engine::instance().sceneError().empty(); }, 300))
                << c.name;
            said = Engine::instance().sceneError();
            harness->frames(5);
            // The scene that was running goes on: the splash, or the editor without a picker.
            if (c.when == Loaded::InTheBackground) {
                EXPECT_EQ(Engine::instance().activeScene()->name(), "Splash") << c.name;
                EXPECT_EQ(Uimanager::Instance.get(), nullptr) << c.name;
            } else {
                EXPECT_TRUE(shown("Editor")) << c.name;
                EXPECT_FALSE(GalleryPicker::isOpen()) << c.name;
            }
        }
        for (auto& fragment : c.said)
            EXPECT_NE(said.find(fragment), std::string::npos) << c.name << ": " << said;
        harness.reset();
    }
}

// Kills a recording outright, then starts again while another recording is live in the same folder:
// the dead one's temporary file goes, the live one's stays; SIGTERM then stops the live one cleanly.
TEST_F(BadInput, AKilledRecordingLeavesNoTemporaryFileAtTheNextStart) {
    const std::string song = makeTone(songs, 20.0);
    const std::vector<std::string> render = {"render",     song,        "--size",        "360",
                                             "--realtime", "--storage", storage.string()};
    auto recordingStarted = [&] { return temporaryFiles(appFolder()).size() == 1; };
    {
        QeltProcess killed(render, storage / "logs-killed");
        ASSERT_TRUE(waitFor(recordingStarted, 60)) << killed.err();
        killed.signal(SIGKILL);
        EXPECT_EQ(killed.wait(), 1000 + SIGKILL);
    }
    const std::string abandoned = temporaryFiles(appFolder()).at(0);

    QeltProcess live(render, storage / "logs-live");
    ASSERT_TRUE(waitFor(
        [&] {
            auto parts = temporaryFiles(appFolder());
            return parts.size() == 1 && parts[0] != abandoned;
        },
        60))
        << live.err();
    const std::string own = temporaryFiles(appFolder()).at(0);

    // Another start, while `live` records: it sweeps, and must leave the live file alone.
    QeltProcess other({"run", "--headless", "--frames", "150", "--storage", storage.string()},
                      storage / "logs-run");
    EXPECT_EQ(other.wait(), 0) << other.err();
    EXPECT_NE(other.out().find("APPLICATIONPATH"), std::string::npos) << "the app did not start";
    EXPECT_EQ(temporaryFiles(appFolder()), std::vector<std::string>{own});

    live.signal(SIGTERM);
    EXPECT_EQ(live.wait(), 128 + SIGTERM) << live.err();
    EXPECT_NE(live.err().find("stopped by SIGTERM: the unfinished recording was removed"), std::string::npos)
        << live.err();
    EXPECT_TRUE(filesIn(appFolder()).empty()) << "a stopped recording leaves no file, finished or not";
}

TEST_F(BadInput, SigintAndSighupStopARecordingCleanly) {
    const std::string song = makeTone(songs, 20.0);
    for (int s : {SIGINT, SIGHUP}) {
        QeltProcess p({"render", song, "--size", "360", "--realtime", "--storage", storage.string()},
                      storage / ("logs-" + std::to_string(s)));
        ASSERT_TRUE(waitFor([&] { return temporaryFiles(appFolder()).size() == 1; }, 60)) << p.err();
        p.signal(s);
        EXPECT_EQ(p.wait(), 128 + s) << p.err();
        EXPECT_TRUE(filesIn(appFolder()).empty()) << s;
    }
}

}  // namespace
}  // namespace qelt::test
