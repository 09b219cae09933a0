#include "shell/Main_panel.h"

#include "ads/AdManagerInt.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "shell/Uimanager.h"
#include "shell/VideoEditor.h"
#include "videos/Videolist_panel.h"

namespace qelt {

QELT_COMPONENT(Main_panel, t) {
    t.op("OnPlay_btn", &Main_panel::OnPlay_btn);
    t.op("OnVideo_btn", &Main_panel::OnVideo_btn);
}

void Main_panel::OnPlay_btn() {
    Uimanager& ui = Uimanager::instance();
    ui.videoEditor->node().setActive(true);
    ui.main_Panel->node().setActive(false);
}

void Main_panel::OnVideo_btn() {
    Uimanager& ui = Uimanager::instance();
    ui.videolist_Panel->node().setActive(true);
    ui.main_Panel->node().setActive(false);
    AdManagerInt::Instance()->ShowInterstitial();
}

// Runs only while the home panel is active, so the back key leaves the app's main scene only here, and
// only when nothing shown over the panel (a video, an ad, a dialog) takes the key.
void Main_panel::onBack() {
    Engine::instance().loadScene("Splash");
}

}  // namespace qelt
