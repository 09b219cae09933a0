// `qelt render SONG`: drives the real scenes headless through the taps a user would make (start,
// home play, a photo from the gallery picker, a caption, pick the song, an effect and a filter, save, a size)
// and records the video on the fixed-step clock.
#include <malloc.h>
#include <CLI/CLI.hpp>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "platform/android/JavaBridge.h"
#include "platform/audio/AudioClip.h"
#include "platform/desktop/Commands.h"
#include "platform/desktop/EffectOptions.h"
#include "platform/desktop/Harness.h"
#include "platform/desktop/StopSignals.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/FileKind.h"
#include "platform/engine/Log.h"
#include "platform/gallery/GalleryPicker.h"
#include "platform/media/RecordingClock.h"
#include "platform/render/SvgCache.h"
#include "recording/RecordingOutput.h"
#include "recording/ReplayCam.h"
#include "shell/Main_panel.h"
#include "shell/Uimanager.h"

namespace qelt {
namespace {

// With the shared statuses of Commands.h; each one is listed in the README.
constexpr int kExitInputUnreadable = 3;  // the song or the photo
constexpr int kExitRecordingFailed = 4;
constexpr int kExitCopyFailed = 7;
constexpr float kFps = 30;
// An export draws one screen, whose art takes about 9 MB. Art drawn at a new size every frame (a glow
// that swells with the beat) would otherwise fill the window's budget, kept for screens it comes
// back to, and take an export with it over 390 MB.
constexpr size_t kExportArtBudgetBytes = size_t(24) << 20;
constexpr int kOwnMappingBytes = 256 << 10;

// Unwinds the frame loop once a stop signal has been caught and the recording abandoned.
struct Stopped {
    std::string line;
};

struct RenderOptions {
    std::string song;
    int size = 720;
    std::string photo;
    std::optional<std::string> caption;
    std::string output;
    std::string storage;
    uint32_t seed = 1;
    bool realtime = false;
    EffectOptions effects;
};

const char* sizeButton(int size) {
    switch (size) {
        case 360:
            return "Size360Button";
        case 480:
            return "Size480Button";
        default:
            return "Size720Button";
    }
}

// One line, redrawn in place: recorded seconds and the speed against real time.
void drawProgress(double recorded, double limit, double wall, bool done) {
    const int width = 30;
    const int filled = int(std::lround(std::clamp(recorded / limit, 0.0, 1.0) * width));
    std::string bar(size_t(filled), '#');
    bar.append(size_t(width - filled), '.');
    std::fprintf(stderr, "\rrecording [%s] %5.1f s  %5.1fx real time%s", bar.c_str(), recorded,
                 wall > 0 ? recorded / wall : 0.0, done ? "\n" : "");
    std::fflush(stderr);
}

int fail(const std::string& what, int status) {
    std::cerr << "qelt render: " << what << "\n";
    return status;
}

// A look at the song's start, so that a song that cannot make a video is said before anything
// starts. The sound is not kept, so this costs the same for any length of song; `seconds` is the
// song's length up to a little more than a video takes.
int checkSong(const std::string& song, double& seconds) {
    if (std::string kind = notARegularFile(song); !kind.empty())
        return fail("cannot read song: " + kind + ": " + song, kExitInputUnreadable);
    const auto probe = AudioClip::probe(song, int64_t((ReplayCam::kTimeLimit + 1) * AudioClip::kSampleRate));
    if (!probe.error.empty())
        return fail("cannot read song: " + probe.error + ": " + song, kExitInputUnreadable);
    seconds = double(probe.frames) / AudioClip::kSampleRate;
    if (seconds < 1 / kFps) {
        char length[32];
        std::snprintf(length, sizeof length, "%.3f", seconds);
        return fail(std::string("the song is too short to record (") + length +
                        " s; a video needs at least one frame, 1/30 s): " + song,
                    kExitInputUnreadable);
    }
    return kExitOk;
}

// Copies under a temporary name beside `target`, then renames it into place: a copy that fails
// (a full disk) leaves whatever file was at `target` as it was.
bool copyInto(const std::string& from, const std::string& target, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path to(target);
    const fs::path temporary = to.parent_path() / ("." + to.filename().string() + ".part");
    std::error_code ec;
    // Renamed onto, a device, a fifo or a socket would be replaced by the video (for root, even a
    // /dev node); a folder is left to the rename, which refuses it.
    if (const fs::file_status st = fs::status(to, ec);
        fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st)) {
        error = notARegularFile(target);
        return false;
    }
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temporary, to, ec);
    if (!ec) return true;
    error = ec.message();
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(temporary, ignored))) fs::remove(temporary, ignored);
    return false;
}

int record(const RenderOptions& o);

// The copy is renamed onto `--output`: when that name is where the song's or the photo's bytes are
// (links followed up to it, not through it), the video would take the place of what it was made
// from. "" when it is not.
std::string outputReplacesInput(const RenderOptions& o) {
    namespace fs = std::filesystem;
    if (o.output.empty()) return "";
    std::error_code ec;
    const fs::path target(o.output);
    const fs::path replaced =
        fs::weakly_canonical(fs::absolute(target, ec).parent_path(), ec) / target.filename();
    for (const auto& [what, input] : {std::pair{"song", &o.song}, std::pair{"photo", &o.photo}}) {
        if (input->empty()) continue;
        const fs::path bytes = fs::canonical(*input, ec);
        if (!ec && bytes == replaced)
            return std::string("--output is the ") + what +
                   " itself, which the video would replace: " + o.output;
    }
    return "";
}

// The reason the gallery's loader gives for `photo`, or "" when it loads into `loaded`: the pick made
// later reads it with the same loader, so a photo that passes here is the one the video shows, and is
// handed `loaded` so that a big photo is not decoded a second time.
std::string photoProblem(const std::string& photo, std::shared_ptr<Texture>& loaded) {
    if (std::string kind = notARegularFile(photo); !kind.empty()) return kind + ": " + photo;
    Log::setEcho(nullptr);
    Log::clear();
    loaded = GalleryPicker::LoadImageAtPath(photo, -1, true, false);
    const bool loads = loaded != nullptr;
    const auto lines = Log::texts();
    Log::clear();
    Log::setEcho(stderr);
    if (loads) return "";
    // The decoder's own line says why ("not a PNG or JPEG image", "... over the 64-megapixel
    // limit"); the loader's closing line only repeats the path.
    constexpr std::string_view kPrefix = "cannot load picture: ";
    std::string why = lines.empty() ? "not a PNG or JPEG image" : lines.front();
    if (why.starts_with(kPrefix)) why.erase(0, kPrefix.size());
    if (why.find(photo) == std::string::npos) why += ": " + photo;
    return why;
}

// The gallery pick and the caption popup, as the user taps them in the editor. "" when done, else
// what went wrong.
std::string pickPhotoAndCaption(Harness& h, const RenderOptions& o, std::shared_ptr<Texture> photo,
                                const std::function<void()>& frame) {
    if (!o.photo.empty()) {
        if (!h.press("PhotoButton") || !GalleryPicker::isOpen()) return "the gallery picker did not open";
        GalleryPicker::answer(o.photo, std::move(photo));
        frame();
        if (Log::contains("Couldn't load texture from ")) return "cannot read photo: " + o.photo;
    }
    if (o.caption) {
        if (!h.press("TextButton")) return "the editor has no text button";
        frame();
        if (!h.press("CaptionInput") || !h.type(*o.caption)) return "the caption popup did not open";
        if (!h.press("CaptionDone")) return "the caption popup has no done button";
        frame();
    }
    return "";
}

int render(const RenderOptions& o) {
    StopSignals::install();
    try {
        return record(o);
    } catch (const Stopped& s) {
        std::cerr << "\n";
        return fail(s.line, StopSignals::exitStatus(StopSignals::caught()));
    } catch (const SceneError& e) {
        return fail(std::string("broken scene: ") + e.what(), kExitBrokenScene);
    }
}

int record(const RenderOptions& given) {
    // Big blocks (art rasters, pictures) get mappings of their own, given back when freed. glibc would
    // raise this threshold after the first such free and carve them from the heap instead, where art
    // redrawn at a new size every frame leaves holes the heap never gives back (a 320 MB export
    // peaked at 270 MB this way).
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    // libx264 asks for huge pages for its pictures, and a huge page is resident whole, up to 2 MB more
    // than a picture uses: 20 MB of libx264's 220 at 8 threads, for no speed we could measure.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string song = fs::absolute(given.song, ec).lexically_normal().string();
    double songSeconds = 0;
    if (int status = checkSong(song, songSeconds); status != kExitOk) return status;
    RenderOptions o = given;
    std::shared_ptr<Texture> photo;
    if (!o.photo.empty()) {
        o.photo = fs::absolute(o.photo, ec).lexically_normal().string();
        if (const std::string problem = photoProblem(o.photo, photo); !problem.empty())
            return fail("cannot read photo: " + problem, kExitInputUnreadable);
    }
    if (const std::string why = outputReplacesInput(o); !why.empty()) return fail(why, kExitUsage);

    HarnessOptions ho;
    ho.storage = o.storage.empty() ? HarnessOptions::defaultStorage() : o.storage;
    std::string storageError;
    if (!HarnessOptions::prepareStorage(ho.storage, storageError)) return fail(storageError, kExitStorage);
    ho.seed = o.seed;
    ho.fps = kFps;
    ho.online = false;  // an export shows no ads: no show point puts one over the video or waits on it
    Harness h(ho);
    SvgCache::shared().setBudget(kExportArtBudgetBytes);
    Log::setEcho(stderr);
    Log::setEchoLevel(LogLevel::Warning);
    JavaBridge::reset();
    RecordingOutput::setClockKind(o.realtime ? RecordingClockKind::RealTime : RecordingClockKind::FixedStep);

    const auto wallStart = std::chrono::steady_clock::now();
    long long framesRun = 0;
    auto frame = [&] {
        h.frames(1);
        // Abandoned here, before the app is torn down, which would finish the video instead.
        if (StopSignals::caught()) throw Stopped{StopSignals::stopNow()};
        // The main scene loads in the background: its fault ends the run as one at the start would.
        if (!Engine::instance().sceneError().empty()) throw SceneError(Engine::instance().sceneError());
        ++framesRun;
        if (o.realtime)
            std::this_thread::sleep_until(wallStart + std::chrono::microseconds(framesRun * 1'000'000 / 30));
    };
    auto runUntil = [&](const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    };

    h.start("Splash");
    auto homeShown = [] {
        Uimanager* ui = Uimanager::Instance.get();
        return ui && ui->main_Panel && ui->main_Panel->node().activeInHierarchy() && ReplayCam::Instance;
    };
    if (!runUntil(homeShown, int(60 * kFps)))
        return fail("the app did not reach its home panel", kExitFailure);
    frame();
    if (!h.press("PlayButton")) return fail("the home panel has no play button", kExitFailure);
    frame();
    GalleryPicker::setWaitForThumbnails(false);  // the pick is made at once: no thumbnail is looked at
    if (const std::string error = pickPhotoAndCaption(h, o, std::move(photo), frame); !error.empty())
        return fail(error, error.starts_with("cannot read photo") ? kExitInputUnreadable : kExitFailure);
    if (!h.call("ButtonController.MusicGet", song)) return fail("the editor did not open", kExitFailure);
    frame();
    if (!o.effects.effect.empty() || !o.effects.filter.empty()) {
        if (std::string why = applyEffectOptions(h, o.effects); !why.empty()) return fail(why, kExitUsage);
        frame();
    }
    if (!h.press("SaveButton")) return fail("the editor has no save button", kExitFailure);
    frame();
    if (!h.press(sizeButton(o.size))) return fail("the size panel did not open", kExitFailure);

    ReplayCam& rc = *ReplayCam::Instance;
    if (!rc.recordingLive()) return fail("the recording did not start", kExitRecordingFailed);
    const int before = rc.completedRecordings;
    const double limit = std::min<double>(songSeconds, ReplayCam::kTimeLimit);
    const auto recordStart = std::chrono::steady_clock::now();
    auto wallSeconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - recordStart).count();
    };
    double recorded = 0;
    const int maxFrames = int((limit + 5) * kFps);
    for (int i = 0; i < maxFrames && rc.completedRecordings == before; ++i) {
        frame();
        if (rc.recordingLive() && rc.recordingClock) recorded = rc.recordingClock->nowSeconds();
        if (i % 15 == 0) drawProgress(recorded, limit, wallSeconds(), false);
    }
    drawProgress(recorded, limit, wallSeconds(), true);
    if (rc.completedRecordings == before) return fail("the recording did not finish", kExitRecordingFailed);
    if (!rc.lastResult.ok) return fail("recording failed: " + rc.lastResult.error, kExitRecordingFailed);
    // Let the hand-off finish (media scan, then the plug-in one frame later).
    const size_t handedOn = JavaBridge::pluginPaths().size();
    runUntil([&] { return JavaBridge::pluginPaths().size() > handedOn; }, 10);

    const std::string path = rc.lastResult.path;
    if (std::string error; !o.output.empty() && !copyInto(path, o.output, error)) {
        std::cout << path << std::endl;  // the video itself is made and stays
        return fail("cannot copy the video to " + o.output + ": " + error, kExitCopyFailed);
    }
    if (rc.lastResult.droppedFrames > 0)
        std::cerr << "qelt render: " << rc.lastResult.droppedFrames << " frames were dropped\n";
    std::cout << path << std::endl;
    return kExitOk;
}

}  // namespace

void addRenderCommand(CLI::App& app, CommandRun& chosen) {
    auto options = std::make_shared<RenderOptions>();
    CLI::App* cmd =
        app.add_subcommand("render", "Make a video of SONG headless, as the app's save button would");
    cmd->add_option("SONG", options->song, "The song: an .mp3 or .wav file")->required();
    cmd->add_option("--size", options->size, "Video height class: 360, 480 or 720")
        ->check(CLI::IsMember({360, 480, 720}));
    cmd->add_option("--photo", options->photo,
                    "Background photo (PNG or JPEG), picked as in the gallery picker");
    cmd->add_option("--caption", options->caption, "Caption text, typed as in the caption popup");
    cmd->add_option("--output", options->output, "Also copy the finished video to this file");
    cmd->add_option("--storage", options->storage,
                    "Folder that stands for the phone's storage (default $HOME)");
    cmd->add_option("--seed", options->seed, "Seed of the shared random generator");
    cmd->add_flag("--realtime", options->realtime, "Pace the frames like the window, on the real-time clock");
    addEffectOptions(*cmd, options->effects);
    cmd->callback([options, &chosen] { chosen = [options] { return render(*options); }; });
}

}  // namespace qelt
