/*
 * Shows a spectrum as a row of spheres, one per octave band. onStart finds the player, sizes the
 * arrays and creates the spheres, and only then schedules check, which relies on all of them. The
 * band array carries peaks from one check to the next.
 */
#include "visuals/Spectrum.h"

#include <algorithm>

#include "platform/audio/SharedReadouts.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/render/SphereRenderer.h"
#include "visuals/EffectStage.h"

namespace qelt {

QELT_COMPONENT(Spectrum, t) {
    t.field("numOfSamples", &Spectrum::numOfSamples);
    t.field("aSource", &Spectrum::aSource);
    t.field("band", &Spectrum::band);
    t.field("g", &Spectrum::g);
    t.op("check", &Spectrum::check);
}

void Spectrum::onStart() {
    Node* tagged = Engine::instance().findWithTag("Audio");
    if (!tagged) throw MissingReference("no node tagged \"Audio\"");
    aSource = tagged->getComponent<AudioSource>();
    freqData.assign(size_t(std::max(0, numOfSamples)), 0.0f);
    int bands = 1;
    // One band plus one per halving: 8192 halves 13 times down to 1, giving 14 bands.
    for (int n = numOfSamples; n >= 2; n /= 2) ++bands;
    band.assign(size_t(bands), 0.0f);
    g.assign(size_t(bands), {});
    Node* holder = node().parent() ? node().parent() : &node();
    for (int i = 0; i < bands; ++i) {
        Node* sphere = holder->addChild("Sphere " + std::to_string(i));
        sphere->addComponent<SphereRenderer>()->ownMaterial()->setColor("_Color", {0, 1, 1, 1});
        stage::place(node(), *sphere, {float(i), 0, 0});
        g[size_t(i)] = sphere;
    }
    callRepeating("check", 0, kCheckPeriod);
}

void Spectrum::check() {
    std::span<const float> bins =
        SharedReadouts::voice(aSource->voice(), numOfSamples, FftWindow::Rectangular);
    std::copy(bins.begin(), bins.end(), freqData.begin());
    const int n = int(freqData.size());
    int k = 0;
    for (int j = 0, c = 2; j < n; ++j) {
        band[size_t(k)] = std::max(band[size_t(k)], freqData[size_t(j)]);
        // The threshold c - 2 runs 0, 2, 6, 14, so bin 0 closes band 0 and bins 1 to 2 close band
        // 1. With 8192 bins the last step is at j = 8190, where k reaches 13, the last index.
        if (j >= c - 2) {
            ++k;
            Node& sphere = *g[size_t(k)];
            const Vec3 at = stage::position(node(), sphere);
            // band[k] still holds the previous check's peak here; it is shown, then cleared before
            // this check's bins enter it.
            stage::place(node(), sphere, {at.x, band[size_t(k)] * 32, at.z});
            band[size_t(k)] = 0;
            c *= 2;
        }
    }
}

}  // namespace qelt
