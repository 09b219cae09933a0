/*
 * Holds the arithmetic and element lookups the bar visualizers share. A bin's magnitude goes
 * through target, blend and limit to give the next height, and each step starts from the rect's
 * present height, so bars ease toward their goal. The throwing lookups return references, so
 * callers need no null test.
 */
#include "visuals/BarVisualizer.h"

#include "platform/engine/Math.h"
#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

namespace {
// Searches depth first and gives up at an inactive node, so a rect in a switched-off branch is
// never chosen.
UiRect* firstRect(Node& n) {
    if (!n.activeInHierarchy()) return nullptr;
    if (n.hasRect()) return n.rect();
    for (auto& ch : n.children())
        if (UiRect* r = firstRect(*ch)) return r;
    return nullptr;
}
}  // namespace

float BarVisualizer::limit(float value) const {
    if (value < MiniHeight) return MiniHeight;
    if (value > maxHeight) return maxHeight;
    return value;
}

// With the default limits and sensitivity, from 15 and m 0.1 give a target of 15 + 0.1 x 410 x 5 =
// 220, so the result is 15 + 205 x 0.25 = 66.25.
float BarVisualizer::blend(float from, float m) const {
    float t = clamp01(updateSensitivity);
    return limit(from + (target(m) - from) * t);
}

void BarVisualizer::blendHeight(UiRect& r, float m) const {
    const Vec2 size = r.size();
    r.setSize({size.x, blend(size.y, m)});
}

void BarVisualizer::collectNodes(Node& root, std::vector<Ref<Node>>& out) {
    if (!root.activeInHierarchy()) return;
    out.emplace_back(&root);
    for (auto& ch : root.children()) collectNodes(*ch, out);
}

void BarVisualizer::collectImages(Node& root, std::vector<Ref<Image>>& out) {
    for (Image* image : root.getComponentsInChildren<Image>()) out.emplace_back(image);
}

UiRect& BarVisualizer::rectOnOrBelow(Node& n) {
    // An element's own rect is driven even when the element was switched off after the start step.
    if (n.hasRect()) return *n.rect();
    for (auto& ch : n.children())
        if (UiRect* r = firstRect(*ch)) return *r;
    throw MissingReference("element " + n.path() + " has no UI rect");
}

UiRect& BarVisualizer::ownRect(Node& n) {
    if (UiRect* r = n.rect()) return *r;
    throw MissingReference("element " + n.path() + " has no UI rect");
}

Image& BarVisualizer::imageOnOrBelow(Node& n) {
    if (Image* image = n.getComponentInChildren<Image>()) return *image;
    throw MissingReference("element " + n.path() + " has no image");
}

void BarVisualizer::recolour(Image& image, float m) {
    image.color = spectrumColour(m);
}

}  // namespace qelt
