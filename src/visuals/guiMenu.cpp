/*
 * Draws the panel and moves the picked sphere. onGui turns the toolbar index into a sphere, edits
 * that sphere's WaveLine in place and records it in activeSphere; onFrame then drags whatever
 * activeSphere holds.
 */
#include "visuals/guiMenu.h"

#include "platform/effectpacks/WaveLine.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Input.h"
#include "platform/ui/Gui.h"

namespace qelt {

QELT_COMPONENT(guiMenu, t) {
    t.field("sphere1", &guiMenu::sphere1);
    t.field("sphere2", &guiMenu::sphere2);
    t.field("sphere3", &guiMenu::sphere3);
    t.field("cam", &guiMenu::cam);
    t.field("activeSphere", &guiMenu::activeSphere);
    t.field("guiWidth", &guiMenu::guiWidth);
    t.field("guiHeight", &guiMenu::guiHeight);
    t.field("tgInt", &guiMenu::tgInt);
}

void guiMenu::onGui() {
    // W and H are the part of the screen the editor's own controls leave to these (all of it elsewhere).
    const Rect screen = Gui::area();
    const float W = screen.width, H = screen.height, gw = guiWidth, gh = guiHeight;
    // With the default 200 by 150 panel on an 800 by 600 area, the toolbar starts at (600, 470)
    // and is 170 wide, which leaves the right edge free for the amplitude slider.
    tgInt =
        Gui::toolbar({W - gw, H - gh + 20, gw - 30, 30}, tgInt, {tbContent[0], tbContent[1], tbContent[2]});
    const Ref<Node>* spheres[] = {&sphere1, &sphere2, &sphere3};
    // An index outside 0 to 2 draws no sliders and leaves activeSphere as it was; the labels below
    // still appear.
    if (tgInt >= 0 && tgInt <= 2) {
        Node& sphere = **spheres[tgInt];
        auto* wave = sphere.getComponent<WaveLine>();
        if (!wave) throw MissingReference("no wave line generator on " + sphere.path());
        wave->freq = Gui::horizontalSlider({W - gw + 40, H - gh + 65, gw - 70, 20}, wave->freq, 0, 20);
        wave->warpRandom =
            Gui::horizontalSlider({W - gw + 30, H - gh + 85, gw - 60, 20}, wave->warpRandom, 0, 20);
        wave->walkAuto =
            Gui::horizontalSlider({W - gw + 50, H - gh + 105, gw - 80, 20}, wave->walkAuto, -80, 80);
        wave->amp = Gui::verticalSlider({W - 20, H - gh + 20, 20, gh - 30}, wave->amp, 15, 0);
        wave->spiral = Gui::toggle({W - gw, H - gh + 120, gw / 3, 20}, wave->spiral, "Spiral");
        // Set only once the WaveLine was found, so a throw above keeps the earlier sphere as the
        // one being dragged.
        activeSphere = &sphere;
    }
    Gui::label({0.44f * W, H - 35, 150, 20}, "  Mouse1: CamOrbit");
    Gui::label({0.44f * W, H - 20, 150, 20}, "Mouse2: MoveSpheres");
    Gui::label({W - gw, H - gh + 60, 50, 20}, "Freq.");
    Gui::label({W - gw, H - gh + 80, 50, 20}, "Var.");
    Gui::label({W - gw, H - gh + 100, 50, 20}, "Speed.");
    Gui::label({W - gw + 140, H - gh + 120, 50, 20}, "Amp.");
}

void guiMenu::onFrame() {
    if (!Input::getMouseButton(1) || !activeSphere) return;
    const Quat axes = cam->transform().worldRotation();
    // Screen movement is turned into the camera's axes, with no depth part: a mouse step of 2
    // moves the sphere 1 unit sideways in the view.
    const Vec3 move = axes.rotate({Input::getAxis("Mouse X") * 0.5f, Input::getAxis("Mouse Y") * 0.5f, 0});
    Transform& t = activeSphere->transform();
    t.setWorldPosition(t.worldPosition() + move);
}

}  // namespace qelt
