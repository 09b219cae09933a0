#pragma once
// What the bar family shares: the limits and blend of the driven value, how many bins to read, and
// how elements are collected, looked up and driven. Each member (a BarFamily<Node> or
// BarFamily<Image>) collects its elements once, at its start step (active ones only, its own node
// first, then each child followed by its descendants), and then, every frame, drives element k from
// bin k of this frame's audible spectrum through its drive():
//   target = MiniHeight + m x (maxHeight - MiniHeight) x 5
//   value  = clamp(from + (target - from) x clamp01(updateSensitivity), MiniHeight, maxHeight)
// Elements from index VisualizerSimples on are never driven. An element without the rect (or image) its
// member needs stops the frame step at that element; the engine logs it and the next frame starts over.
#include <algorithm>
#include <span>
#include <vector>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "visuals/SpectrumReadout.h"

namespace qelt {

class UiRect;

class BarVisualizer : public Component {
  public:
    float MiniHeight = 15;
    float maxHeight = 425;
    float updateSensitivity = 0.25f;  // below 0 acts as 0, above 1 as 1
    int VisualizerSimples = 64;

    // The goal for bin magnitude m (product first, then the sum).
    float target(float m) const { return MiniHeight + m * (maxHeight - MiniHeight) * 5.0f; }
    // One frame's step from `from` toward target(m), kept inside [MiniHeight, maxHeight].
    float blend(float from, float m) const;
    // Only the lower limit wins when the limits cross, as the two tests run in that order.
    float limit(float value) const;
    // Steps the rect's height by blend(), its width kept.
    void blendHeight(UiRect& r, float m) const;

  protected:
    // This frame's audible spectrum: VisualizerSimples bins of channel 0, rectangular window.
    std::span<const float> spectrum() { return readout_.audible(VisualizerSimples); }

    // Every active node from `root` down, in hierarchy order.
    static void collectNodes(Node& root, std::vector<Ref<Node>>& out);
    // Every image widget on active nodes from `root` down, in hierarchy order.
    static void collectImages(Node& root, std::vector<Ref<Image>>& out);
    // The node's own rect (active or not), or the first on its active descendants. Throws
    // MissingReference.
    static UiRect& rectOnOrBelow(Node& n);
    // The node's own rect. Throws MissingReference.
    static UiRect& ownRect(Node& n);
    // The first image widget on the node or its active descendants. Throws MissingReference.
    static Image& imageOnOrBelow(Node& n);
    // Hue and saturation each uniform in [m, 1], value 1, alpha 1, from the shared random generator.
    static void recolour(Image& image, float m);

  private:
    SpectrumReadout readout_;
};

// A member whose elements are scene nodes (E = Node) or image widgets (E = Image).
template <class E>
class BarFamily : public BarVisualizer {
  public:
    std::vector<Ref<E>> Visualizerobjects;

    void onStart() override {
        Visualizerobjects.clear();
        collect(node(), Visualizerobjects);
    }
    void onFrame() override {
        std::span<const float> bins = spectrum();
        const size_t count = std::min(Visualizerobjects.size(), bins.size());
        for (size_t k = 0; k < count; ++k) drive(*Visualizerobjects[k], bins[k]);
    }

    // Registers the shared fields, in their order, then the element list.
    template <class T>
    static void describe(TypeBuilder<T>& t) {
        t.template field<float>("MiniHeight", &T::MiniHeight);
        t.template field<float>("maxHeight", &T::maxHeight);
        t.template field<float>("updateSensitivity", &T::updateSensitivity);
        t.template field<int>("VisualizerSimples", &T::VisualizerSimples);
        t.template field<std::vector<Ref<E>>>("Visualizerobjects", &T::Visualizerobjects);
    }

  protected:
    // Writes one element's value for bin magnitude m.
    virtual void drive(E& element, float m) = 0;

  private:
    static void collect(Node& root, std::vector<Ref<Node>>& out) { collectNodes(root, out); }
    static void collect(Node& root, std::vector<Ref<Image>>& out) { collectImages(root, out); }
};

}  // namespace qelt
