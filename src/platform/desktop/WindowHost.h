#pragma once
// The app in an SDL2 window: portrait 9:16, resizable with the frame letterboxed, on the real-time
// clock. Mouse and touch become the pointer, Escape is the back key, text input reaches the focused
// field. Runs under Xvfb and with SDL_VIDEODRIVER=offscreen.
#include <memory>
#include <string>

#include "platform/desktop/NetworkOptions.h"

namespace qelt {

struct WindowOptions {
    std::string storage;  // the phone's storage folder
    uint32_t seed = 0;    // 0: seeded from the clock
    int frames = 0;       // stop after this many frames (0: until the window closes)
    NetworkOptions network;
    int windowWidth = 450;
    int windowHeight = 800;
};

class WindowHost {
  public:
    explicit WindowHost(const WindowOptions& options);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // False (with the reason in `error`) when no window can be opened.
    bool open(std::string& error);
    // Loads the splash and runs frames until the window closes or the frame budget ends.
    int run();
    // One frame: events, a real-time engine step, the screen drawn and shown. False once closed.
    bool frame();
    // Where a point of the app's screen (origin bottom-left) lands in the window (origin top-left).
    void appToWindow(float x, float y, int& wx, int& wy) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelt
