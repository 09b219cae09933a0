/*
 * Runs the real window host on SDL's offscreen video and dummy audio drivers, so the tests need
 * neither a display nor a sound device. Input is pushed onto SDL's event queue and taken up by
 * host.frame(), so an effect can be checked only after a further frame. One test clicks its way
 * from the splash to the editor and quits, and the other opens a broken scene and looks for the
 * error in the result code, the log and the pixels.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/desktop/WindowHost.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/Log.h"
#include "platform/render/SceneRenderer.h"
#include "support/TestFolder.h"

namespace qelt::test {

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so only the members that belong to the event's type may be filled in.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&e);
}

TEST(Window, OpensDrawsTakesAClickOnPlayAndCloses) {
    // Both drivers are chosen before the host opens, because SDL reads these variables when it
    // starts up.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log::setEcho(nullptr);
    auto storage = freshTestFolder("window-");
    WindowOptions o;
    o.storage = storage.string();
    o.seed = 1;
    o.network.offline = true;  // no interstitial over the home panel's play button
    WindowHost host(o);
    std::string error;
    ASSERT_TRUE(host.open(error)) << error;
    Engine::instance().loadSceneNow("Splash");
    // The splash lasts 3 s of wall time; draw frames until the home panel is up.
    for (int i = 0; i < 2000 && !Engine::instance().find("Main_panel"); ++i) {
        ASSERT_TRUE(host.frame());
        SDL_Delay(2);
    }
    ASSERT_NE(Engine::instance().find("Main_panel"), nullptr);
    host.frame();
    // The play button sits 20 units below the centre of the 720 x 1280 screen.
    int x = 0, y = 0;
    // App coordinates count from the foot of the screen: the centre is (360, 640), and 20 units
    // below it is 620.
    host.appToWindow(360, 620, x, y);
    pushMouse(SDL_MOUSEMOTION, x, y);
    // Press and release go into separate frames, so the UI sees the button held before it is let
    // go.
    pushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    host.frame();
    pushMouse(SDL_MOUSEBUTTONUP, x, y);
    host.frame();
    host.frame();
    EXPECT_NE(Engine::instance().find("Editor"), nullptr);
    EXPECT_EQ(Engine::instance().find("Main_panel"), nullptr);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(host.frame());
}

TEST(Window, ABrokenSceneIsShownInTheWindowInsteadOfClosingIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log::setEcho(nullptr);
    auto dir = freshTestFolder("window-broken-");
    // The name is a number where a string belongs, so the file is valid JSON but not a valid
    // scene.
    std::ofstream(dir / "splash.json") << R"({ "scene": "Splash", "objects": [ { "name": 5 } ] })";
    WindowOptions o;
    o.storage = (dir / "storage").string();
    o.frames = 3;
    WindowHost host(o);
    std::string error;
    ASSERT_TRUE(host.open(error)) << error;
    // Set after open() and before run(), so the broken file is the splash scene that run() loads.
    Engine::instance().setSceneFolder(dir.string());
    EXPECT_EQ(host.run(), 5);
    EXPECT_TRUE(Log::contains("broken scene: "));
    // The last frame's picture carries the reason: light text on the empty screen.
    const RenderTarget& shot = SceneRenderer::shared().renderScreenShot();
    SceneRenderer::savePng(shot, (dir / "broken.png").string());
    int lit = 0;
    // The stride is in bytes and a pixel takes four, so stride / 4 steps one row. Only the low
    // colour byte is tested, which is enough for light text on a dark screen.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < shot.width(); ++x)
            lit += (shot.pixels()[size_t(y) * shot.stride() / 4 + x] & 0xff) > 128;
    EXPECT_GT(lit, 500);
}

}  // namespace qelt::test
