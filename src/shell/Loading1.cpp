/*
 * Ties the scene switch to a timed progress bar: onStart launches the routine, which begins the
 * background load, waits delayStart seconds, fills the image over duration seconds and then
 * permits activation. The bar follows the clock, not the real progress of the load.
 */
#include "shell/Loading1.h"

#include "platform/engine/Application.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(Loading1, t) {
    t.field("delayStart", &Loading1::delayStart);
    t.field("delay", &Loading1::delay);
    t.field("duration", &Loading1::duration);
    t.field("image", &Loading1::image);
    t.op("RateClick", &Loading1::RateClick);
}

void Loading1::onStart() {
    Screen::setSleepTimeout(Screen::kNeverSleep);
    startRoutine("StartLight", StartLight());
    Time::setTimeScale(1);
}

Routine Loading1::StartLight() {
    async = Engine::instance().loadSceneAsync("Main Scean");
    // Otherwise the new scene could take over before the bar is full.
    async->allowSceneActivation = false;
    co_await Seconds(delayStart);
    float elapsed = 0;
    // The test comes before the increment, so the last fill written reaches at least 1.
    while (elapsed < duration) {
        elapsed += Time::deltaTime();
        // With duration 2 and 0.5 elapsed the fill is 0.25; a duration of 0 skips the loop, so
        // this never divides by zero.
        image->setFillAmount(elapsed / duration);
        co_await NextFrame();
    }
    Log::info("Ads Cmt Admob int");
    async->allowSceneActivation = true;
}

void Loading1::RateClick() {
    Application::openUrl(Application::storePageUrl());
}

}  // namespace qelt
