/*
 * Shows the app in an SDL window and feeds it mouse, touch and keys. open() has to succeed before
 * run(), since it creates the SDL objects and sets up the engine, settings, random seed and audio
 * that the whole process shares. run() loads the splash and repeats frame(): events in, one engine
 * step by measured time, the screen rendered in memory, uploaded to the texture and scaled into
 * the letterbox. Drawing and both point conversions use that same letterbox, so a click lands on
 * what is shown under it.
 */
#include "platform/desktop/WindowHost.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/adsdk/AdSettings.h"
#include "platform/audio/AudioEngine.h"
#include "platform/desktop/Commands.h"
#include "platform/desktop/StopSignals.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Screen.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/SceneRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Gui.h"

namespace qelt {

namespace {
// The app's screen: a phone held upright.
constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 1280;
}  // namespace

// Keeps SDL's types out of the header. The three SDL pointers are owned here and stay null until
// open() gets that far.
struct WindowHost::Impl {
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    RenderTarget screen;
    SDL_Rect letterbox{0, 0, 0, 0};
    std::chrono::steady_clock::time_point last;
    int framesRun = 0;
    bool sdlStarted = false;
    std::vector<std::string> errorLines;  // a scene that failed to load, shown instead of it

    ~Impl() {
        // Undone in the reverse order of creation, as a texture belongs to its renderer and a
        // renderer to its window. The null tests let a half-finished open() be cleaned up too.
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void updateLetterbox() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        // The smaller ratio makes the whole screen fit. An output of 1000x1280 gives min(1.39, 1)
        // = 1, so a 720x1280 picture with bars 140 wide at the left and right.
        float scale = std::min(float(w) / kScreenWidth, float(h) / kScreenHeight);
        // At least 1 in each direction, because toApp divides by these.
        letterbox.w = std::max(1, int(kScreenWidth * scale));
        letterbox.h = std::max(1, int(kScreenHeight * scale));
        letterbox.x = (w - letterbox.w) / 2;
        letterbox.y = (h - letterbox.h) / 2;
    }

    // Window pixels (origin top-left) to the app's screen (origin bottom-left).
    Vec2 toApp(int x, int y) const {
        // Mouse positions come in window units but the letterbox is in output pixels, and the two
        // differ on high-density displays. With a 450x800 window and a 900x1600 output, a click at
        // (225, 200) becomes pixel (450, 400), then (360, 320) from the top, and so (360, 960) in
        // the app.
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        float sx = ww ? float(ow) / ww : 1, sy = wh ? float(oh) / wh : 1;
        float px = (x * sx - letterbox.x) * kScreenWidth / letterbox.w;
        float py = (y * sy - letterbox.y) * kScreenHeight / letterbox.h;
        // Not clamped: a point on the black bars comes out below 0 or past the screen's size.
        return {px, kScreenHeight - py};
    }

    Vec2 touchToApp(float nx, float ny) const {
        // SDL gives finger positions as fractions of the window, from 0 to 1.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        return toApp(int(nx * ww), int(ny * wh));
    }

    // False once the window is closed.
    bool pumpEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    return false;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateLetterbox();
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    feedKey(e.key.keysym.sym, e.type == SDL_KEYDOWN);
                    break;
                case SDL_TEXTINPUT:
                    EventSystem::typeText(e.text.text);
                    break;
                case SDL_TEXTEDITING:
                    EventSystem::setComposition(e.edit.text);
                    break;
                case SDL_MOUSEMOTION:
                    // SDL also sends touches as mouse events under this id. Fingers have their own
                    // cases below, so taking these as well would feed each touch twice.
                    if (e.motion.which != SDL_TOUCH_MOUSEID)
                        Input::feedMouseMove(toApp(e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which == SDL_TOUCH_MOUSEID) break;
                    // The position goes in before the button, so a press counts where it happened
                    // even if no motion event came first.
                    Input::feedMouseMove(toApp(e.button.x, e.button.y));
                    Input::feedMouseButton(mouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                case SDL_MOUSEWHEEL:
                    Input::feedScroll(float(e.wheel.y));
                    break;
                // A finger is the pointer, as a phone has it.
                case SDL_FINGERDOWN:
                case SDL_FINGERUP:
                    Input::feedMouseMove(touchToApp(e.tfinger.x, e.tfinger.y));
                    Input::feedMouseButton(0, e.type == SDL_FINGERDOWN);
                    break;
                case SDL_FINGERMOTION:
                    Input::feedMouseMove(touchToApp(e.tfinger.x, e.tfinger.y));
                    break;
                default:
                    break;
            }
        }
        // The app can ask to quit as well; that ends the loop just as closing the window does.
        return !Engine::instance().quitRequested();
    }

    // The window stays open with the reason on it, wrapped to the screen's width.
    void showSceneError(const std::string& why) {
        // Lines left here also serve as a flag: frame() then keeps the first error, and run()
        // returns the broken-scene status.
        errorLines = {"This screen cannot be shown: a scene file is broken."};
        // Broken after a space or a slash where one is near the edge, so paths and words stay whole.
        const size_t width = 80;
        for (size_t at = 0; at < why.size();) {
            size_t end = std::min(why.size(), at + width);
            // A cut counts only beyond the middle of the piece. With a space at 70 the line ends
            // after it, at 71; with the last one at 30 the line is cut hard at 80. Each piece is
            // thus over 40 bytes long or the last one, so the loop moves on and ends.
            if (end < why.size())
                if (size_t cut = why.find_last_of(" /", end - 1);
                    cut != std::string::npos && cut > at + width / 2)
                    end = cut + 1;
            errorLines.push_back(why.substr(at, end - at));
            at = end;
        }
    }

    // After the frame's step: the GUI of this frame is still open, and the screen not yet drawn.
    void drawSceneError() const {
        for (size_t i = 0; i < errorLines.size(); ++i)
            Gui::label({16, 60 + 24 * float(i), float(kScreenWidth) - 32, 24}, errorLines[i]);
    }

    // Input takes 0 for left, 1 for right and 2 for any other button, whereas SDL numbers the
    // middle one before the right.
    static int mouseButton(Uint8 b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : 2; }

    // Only keys that act are mapped. Letters and digits arrive through SDL_TEXTINPUT, with layout
    // and shift already applied.
    static void feedKey(SDL_Keycode key, bool down) {
        switch (key) {
            case SDLK_ESCAPE:
            case SDLK_AC_BACK:
                Input::feedKey(Key::Back, down);
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                Input::feedKey(Key::Return, down);
                break;
            case SDLK_BACKSPACE:
                Input::feedKey(Key::Backspace, down);
                break;
            case SDLK_DELETE:
                Input::feedKey(Key::Delete, down);
                break;
            case SDLK_LEFT:
                Input::feedKey(Key::Left, down);
                break;
            case SDLK_RIGHT:
                Input::feedKey(Key::Right, down);
                break;
            case SDLK_HOME:
                Input::feedKey(Key::Home, down);
                break;
            case SDLK_END:
                Input::feedKey(Key::End, down);
                break;
            default:
                break;
        }
    }
};

WindowHost::WindowHost(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
}

WindowHost::~WindowHost() {
    // This body runs before impl_ is destroyed, so audio and engine shut down while the window and
    // renderer still exist.
    AudioEngine::instance().stopDevice();
    Engine::reset();
}

bool WindowHost::open(std::string& error) {
    Impl& m = *impl_;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    m.sdlStarted = true;
    m.window = SDL_CreateWindow("Qelt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m.options.windowWidth,
                                m.options.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Vsync makes SDL_RenderPresent wait for the display, which paces the loop. Where no such
    // renderer can be had, the software one is tried.
    m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    if (!m.renderer) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    // Cairo's ARGB32 is SDL's ARGB8888 in native byte order: the frame goes up without a copy.
    m.texture = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kScreenWidth, kScreenHeight);
    if (!m.texture) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    // The texture replaces what is under it, so the alpha of the frame's pixels has no effect.
    SDL_SetTextureBlendMode(m.texture, SDL_BLENDMODE_NONE);
    m.updateLetterbox();
    SDL_StartTextInput();

    // The resets come first, so that what they clear is gone before the settings, size and seed
    // below are put in.
    Engine::reset();
    EventSystem::reset();
    ApplicationSettings settings = Application::settings();
    if (!m.options.storage.empty())
        settings.storageRoot = std::filesystem::absolute(m.options.storage).string();
    settings.internetReachability = m.options.network.offline
                                        ? NetworkReachability::NotReachable
                                        : NetworkReachability::ReachableViaLocalAreaNetwork;
    AdSettings::setBehaviour(m.options.network.ads);
    Application::configure(settings);
    Screen::setSize(kScreenWidth, kScreenHeight);
    Random::seed(m.options.seed ? m.options.seed
                                : uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Must match the texture's size: SDL_UpdateTexture with no rectangle reads as many rows and
    // columns as the texture has.
    m.screen.resize(kScreenWidth, kScreenHeight);
    AudioEngine::instance().startDevice(AudioDeviceKind::Sdl);
    return true;
}

bool WindowHost::frame() {
    Impl& m = *impl_;
    if (!m.pumpEvents()) return false;
    auto now = std::chrono::steady_clock::now();
    // A stall (a dragged window, a debugger) must not turn into one giant step.
    float dt = std::min(0.1f, std::chrono::duration<float>(now - m.last).count());
    // The whole gap counts as spent: after a 3 s stall the step is 0.1 s and the other 2.9 s are
    // dropped, not caught up later.
    m.last = now;
    Engine::instance().step(dt);
    // Looked at after the step, so a recording is abandoned between frames and not in the middle
    // of one.
    if (StopSignals::caught()) {
        Log::warning(StopSignals::stopNow());
        return false;
    }
    // Catches scenes that break after the splash.
    if (const std::string& why = Engine::instance().sceneError(); !why.empty() && m.errorLines.empty())
        m.showSceneError(why);
    m.drawSceneError();
    SceneRenderer::shared().renderScreen(m.screen);
    SDL_UpdateTexture(m.texture, nullptr, m.screen.pixels(), m.screen.stride());
    SDL_SetRenderDrawColor(m.renderer, 0, 0, 0, 255);
    // Paints the bars black, as the copy below covers only the letterbox.
    SDL_RenderClear(m.renderer);
    SDL_RenderCopy(m.renderer, m.texture, nullptr, &m.letterbox);
    SDL_RenderPresent(m.renderer);
    ++m.framesRun;
    // With a budget of 3 the third call returns false, after its frame has been shown.
    return m.options.frames == 0 || m.framesRun < m.options.frames;
}

int WindowHost::run() {
    // Installed before the splash loads, so a signal during loading is remembered and acted on in
    // the first frame.
    StopSignals::install();
    try {
        Engine::instance().loadSceneNow("Splash");
    } catch (const SceneError& e) {
        Log::error(std::string("broken scene: ") + e.what());
        // A broken splash does not end the run; the reason stays on screen until the window
        // closes.
        impl_->showSceneError(e.what());
    }
    // Set after loading, so the first step does not include the time the splash took.
    impl_->last = std::chrono::steady_clock::now();
    while (frame()) {
    }
    // A signal outranks a broken scene: SIGTERM, 15, gives 143 either way.
    if (StopSignals::caught()) return StopSignals::exitStatus(StopSignals::caught());
    return impl_->errorLines.empty() ? kExitOk : kExitBrokenScene;
}

// The reverse of toApp, through output pixels back to window units: (360, 960) in the example
// there returns to (225, 200). Fractions are cut off.
void WindowHost::appToWindow(float x, float y, int& wx, int& wy) const {
    const Impl& m = *impl_;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(m.window, &ww, &wh);
    SDL_GetRendererOutputSize(m.renderer, &ow, &oh);
    float px = m.letterbox.x + x * m.letterbox.w / kScreenWidth;
    float py = m.letterbox.y + (kScreenHeight - y) * m.letterbox.h / kScreenHeight;
    wx = int(px * (ow ? float(ww) / ow : 1));
    wy = int(py * (oh ? float(wh) / oh : 1));
}

}  // namespace qelt
