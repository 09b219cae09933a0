#pragma once
// Drives the real app headless on the fixed-step clock: the C++ face of `qelt run --headless`
// scripts, used by tests, the exporter and the screenshot command.
//   Harness h({.storage = dir});
//   h.start();               // the "Splash" scene, as the app starts
//   h.wait(3.5);             // seconds of app time, whole frames
//   h.press("PlayButton");   // the tap a user would make on that object's button
//   h.call("Uimanager.OnMusic_btn");
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/adsdk/AdSettings.h"
#include "platform/engine/Engine.h"

namespace qelt {

struct HarnessOptions {
    // The home folder (Application::homeFolder), as the window app uses.
    static std::string defaultStorage();
    // Creates the storage folder if missing; false with the reason when it cannot be used
    // (a file stands there, a read-only mount, no permission).
    static bool prepareStorage(const std::string& folder, std::string& error);

    std::string storage;  // the phone's external storage: a folder (created if missing)
    uint32_t seed = 1;    // the shared random generator's seed
    float fps = 30;       // fixed-step frame rate
    int width = 720;      // screen size in pixels
    int height = 1280;
    bool echoLog = false;  // also write log lines to the echo stream (stdout for the CLI)
    // Ads need the network: off unless a test or `qelt run --headless` without --offline asks.
    bool online = false;
    AdTestBehaviour ads;  // how the test-mode ad networks load
};

class Harness {
  public:
    explicit Harness(const HarnessOptions& options);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Loads a scene by name now; throws SceneError (with file and JSON path) on a broken file.
    void start(const std::string& scene = "Splash");
    // Stops early when a stop signal (StopSignals) has been caught.
    void frames(int count);
    // Runs whole frames until `seconds` of app time have passed.
    void wait(double seconds);
    // Runs frames until `done` holds; false if `maxFrames` ran out first.
    bool runUntil(const std::function<bool()>& done, int maxFrames);

    // Each returns false, with one log line, when there is nothing to act on.
    bool press(const std::string& objectName);
    bool call(const std::string& typeAndOperation, const std::string& argument = {});
    void keyBack();
    bool type(const std::string& text);
    // Saves the screen as a PNG, making its folder if needed; false (the reason logged, and in
    // `error` if given) when it cannot.
    bool screenshot(const std::string& pngPath, std::string* error = nullptr);

    std::vector<std::string> log() const;
    const HarnessOptions& options() const { return options_; }

  private:
    HarnessOptions options_;
    FrameHook audioClock_;
};

}  // namespace qelt
