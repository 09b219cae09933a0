/*
 * Shows a single test ad card at a time, built from a template in the persistent scene, and runs
 * the caller's callback when the card closes by its control, the back key or a newer ad.
 */
#include "platform/adsdk/TestAdPanel.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "platform/ui/Text.h"

namespace qelt {

QELT_COMPONENT(TestAdPanel, t) {
    t.field("network", &TestAdPanel::network);
    t.op("Close", &TestAdPanel::Close);
}

namespace {

Ref<TestAdPanel>& current() {
    static Ref<TestAdPanel> panel;
    return panel;
}

}  // namespace

void TestAdPanel::show(Network network, const std::string& placement, std::function<void()> closed) {
    // The older ad's callback runs here, before the new panel is created.
    if (isShowing()) current()->Close();
    Node* root =
        SceneLoader::instantiateTemplate("platform/test_ad", nullptr, &Engine::instance().persistentScene());
    auto* panel = root->getComponent<TestAdPanel>();
    panel->network->text = std::string(network == Network::A ? "Network A" : "Network B") + " · " + placement;
    panel->closed_ = std::move(closed);
    current() = panel;
}

bool TestAdPanel::isShowing() {
    return current() && current()->node().activeSelf();
}

void TestAdPanel::onBack() {
    Close();
}

void TestAdPanel::Close() {
    // Switched off before the callback runs, so isShowing() is already false if that callback
    // opens another ad.
    node().setActive(false);
    Engine::instance().destroy(&node());
    // Moved into a local so the running callback does not depend on the panel's field.
    if (auto closed = std::move(closed_)) closed();
}

}  // namespace qelt
