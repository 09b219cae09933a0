/*
 * Runs the app's engine frame by frame without a window. The constructor resets the engine and the
 * process-wide services, applies the options to them and hooks the audio mixer to the frame clock;
 * a scene is then loaded with start. Waits, condition loops, the back key and plain frame runs all
 * go through frames, which is where a caught stop signal takes effect. The engine and services are
 * shared by the whole process, so constructing a second harness resets what the first one is
 * using.
 */
#include "platform/desktop/Harness.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/adsdk/AdSettings.h"
#include "platform/adsdk/Advertisement.h"
#include "platform/android/Permissions.h"
#include "platform/audio/AudioEngine.h"
#include "platform/desktop/StopSignals.h"
#include "platform/engine/Application.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FileKind.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/gallery/GalleryPicker.h"
#include "platform/render/SceneRenderer.h"
#include "platform/ui/EventSystem.h"

namespace qelt {

std::string HarnessOptions::defaultStorage() {
    return Application::homeFolder();
}

bool HarnessOptions::prepareStorage(const std::string& folder, std::string& error) {
    std::string why;
    if (makeFolder(folder, why)) return true;
    error = "the storage folder cannot be used: " + why;
    return false;
}

Harness::Harness(const HarnessOptions& options) : options_(options) {
    Engine::reset();
    EventSystem::reset();
    Log::clear();
    Log::setEcho(options.echoLog ? stdout : nullptr);
    Permissions::reset();
    GalleryPicker::reset();
    Advertisement::reset();
    AdSettings::setBehaviour(options.ads);
    GalleryPicker::setWaitForThumbnails(true);
    std::error_code ec;  // a storage that cannot be made is the host's to report (prepareStorage)
    // The error code overload keeps a failure here from throwing.
    std::filesystem::create_directories(options.storage, ec);
    ApplicationSettings settings;
    settings.storageRoot = std::filesystem::absolute(options.storage).lexically_normal().string();
    // Normalising keeps a trailing slash ("/tmp/x/" stays so), which is cut here; the size test
    // keeps the root "/" from becoming empty.
    if (settings.storageRoot.size() > 1 && settings.storageRoot.back() == '/')
        settings.storageRoot.pop_back();
    settings.openUrls = false;
    settings.internetReachability = options.online ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                   : NetworkReachability::NotReachable;
    Application::configure(settings);
    Screen::setSize(options.width, options.height);
    Random::seed(options.seed);
    Time::setTimeScale(1);
    // The mixer advances by exactly the samples of each frame's delta, before the frame's
    // components run, so read-outs and captures see the audio of the current frame time.
    const uint64_t startFrames = AudioEngine::instance().mixedFrames();
    // The hook counts from the frames already mixed when the harness was built, since the mixer's
    // total need not start at zero.
    audioClock_ =
        Engine::instance().addFrameHook(FramePhase::BeforeFrame, hook_order::kAudioClock, [startFrames] {
            auto& audio = AudioEngine::instance();
            // The target comes from the total time, not from summed deltas, so rounding never
            // builds up: at 44100 Hz, 0.1 s is due 4410 samples past the start.
            uint64_t due =
                startFrames + static_cast<uint64_t>(std::llround(Time::unscaledTime() * audio.sampleRate()));
            uint64_t mixed = audio.mixedFrames();
            // Both counts are unsigned, so without this test a mixer already ahead would make the
            // difference wrap to a huge number.
            if (due > mixed) audio.advance(static_cast<int>(due - mixed));
        });
}

Harness::~Harness() {
    Engine::reset();
    Log::setEcho(stderr);
}

void Harness::start(const std::string& scene) {
    Engine::instance().loadSceneNow(scene);
}

void Harness::frames(int count) {
    // The signal is checked before each frame, so a frame under way is finished and a zero or
    // negative count runs nothing.
    for (int i = 0; i < count && !StopSignals::caught(); ++i) Engine::instance().runFixed(1, options_.fps);
}

void Harness::wait(double seconds) {
    // Part frames round up: at 30 fps 3.5 s is 105 frames and 0.11 s (3.3) is 4. The small
    // subtraction stops a product that lands a hair above a whole number from costing an extra
    // frame.
    frames(static_cast<int>(std::ceil(seconds * options_.fps - 1e-9)));
}

bool Harness::runUntil(const std::function<bool()>& done, int maxFrames) {
    // The condition is tested before each frame and once more after the last, so it is checked
    // even when maxFrames is 0.
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        frames(1);
    }
    return done();
}

bool Harness::call(const std::string& typeAndOperation, const std::string& argument) {
    // The split is at the first dot: "Uimanager.OnMusic_btn" gives "Uimanager" and "OnMusic_btn".
    // Without a dot the whole text is the type and the operation is empty.
    size_t dot = typeAndOperation.find('.');
    std::string type = typeAndOperation.substr(0, dot);
    std::string op = dot == std::string::npos ? "" : typeAndOperation.substr(dot + 1);
    Component* c = Engine::instance().findComponent(type);
    if (!c) {
        Log::error("call " + typeAndOperation + ": no running " + type);
        return false;
    }
    c->invoke(op, argument);
    // True says only that the component was found and invoked, not what the operation did.
    return true;
}

void Harness::keyBack() {
    // Down before the next frame and up after it: one "went down this frame" edge.
    Input::feedKey(Key::Back, true);
    frames(1);
    Input::feedKey(Key::Back, false);
}

bool Harness::press(const std::string& objectName) {
    return pressButton(objectName);
}

bool Harness::type(const std::string& text) {
    if (EventSystem::typeText(text)) return true;
    Log::error("type: no text field has the focus");
    return false;
}

bool Harness::screenshot(const std::string& pngPath, std::string* error) {
    const std::string parent = std::filesystem::path(pngPath).parent_path().string();
    // A bare file name has an empty parent and needs no folder.
    if (std::string why; !parent.empty() && !makeFolder(parent, why)) {
        Log::error("cannot write " + pngPath + ": " + why);
        if (error) *error = "cannot write " + pngPath + ": " + why;
        return false;
    }
    if (SceneRenderer::shared().screenshot(pngPath)) return true;
    // The renderer has logged why, naming the file.
    if (error) {
        *error = "cannot write " + pngPath;
        // The loop does not stop at a match, so the last error line naming the path wins; with
        // none, the general text above stays.
        for (const LogLine& line : Log::lines())
            if (line.level == LogLevel::Error && line.text.find(pngPath) != std::string::npos)
                *error = line.text;
    }
    return false;
}

std::vector<std::string> Harness::log() const {
    return Log::texts();
}

}  // namespace qelt
