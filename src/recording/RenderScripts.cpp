/*
 * Passes a video path to a Java plug-in object, made anew for each call. Creating the component
 * also asks for an interstitial ad and publishes the component through Instance.
 */
#include "recording/RenderScripts.h"

#include "ads/AdManagerInt.h"
#include "platform/android/JavaBridge.h"
#include "platform/android/JavaObject.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"

namespace qelt {

Ref<RenderScripts> RenderScripts::Instance;

QELT_COMPONENT(RenderScripts, t) {
    t.op("RenderVideo", &RenderScripts::RenderVideo);
}

void RenderScripts::onCreate() {
    AdManagerInt::Instance()->ShowInterstitial();
    // A component created later takes the place of the earlier one.
    Instance = this;
    Instance.setFieldName("RenderScripts.Instance");
}

void RenderScripts::RenderVideo(const std::string& path) {
    Log::info("Rendervideo SaveShow android Function Called");
    JavaObject plugin(JavaBridge::kPluginClass);
    plugin.call("savedVideoPath", {JavaValue::of(path)});
}

}  // namespace qelt
