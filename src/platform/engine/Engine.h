#pragma once
// The engine: scenes and their objects, the component lists, routines, timed calls, destruction
// and the frame loop. One instance per process (tests reset it between cases).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "platform/engine/Scene.h"

namespace qelt {

struct TypeInfo;
class SceneError;

// A scene load in the background. Its switch happens once the load is complete and activation
// is allowed, whichever comes last.
class SceneLoadHandle {
  public:
    bool allowSceneActivation = true;
    // True once the scene has replaced the old one.
    bool isDone() const { return done_; }
    // 0..0.9 while loading, 0.9 when loaded and held back, 1 when done (the usual convention).
    float progress() const;
    const std::string& sceneName() const { return name_; }

  private:
    friend class Engine;
    std::string name_;
    bool loaded_ = false;
    bool done_ = false;
    double readyAt_ = 0;  // unscaled time before which the load is not complete (test seam)
    std::shared_ptr<struct PendingScene> pending_;
};

// Where a frame hook runs; see Engine.cpp for the whole frame order.
enum class FramePhase { BeforeFrame, Render, Gui, AfterFrame };

// Where a hook runs within its phase: lower first, equal orders in the order they were added. The
// engine's own hooks, in one place:
namespace hook_order {
inline constexpr int kAudioClock = 0;   // BeforeFrame: the fixed-step mixer catches up with the clock
inline constexpr int kUi = 20;          // BeforeFrame: GUI frame, layout, pointer events
inline constexpr int kAdNetworks = 30;  // BeforeFrame: the test-mode ad networks finish their loads
inline constexpr int kParticles = 0;    // Render: particle systems step, together, after every onLateFrame
inline constexpr int kScreen = 0;       // Gui: the window's picture
inline constexpr int kCapture = 0;      // AfterFrame: recorder camera captures
}  // namespace hook_order

// Owns one frame hook: destroying or resetting it removes the hook (a hook may remove itself or
// another while it runs). After Engine::reset it holds nothing.
class FrameHook {
  public:
    FrameHook() = default;
    FrameHook(FrameHook&&) noexcept = default;
    FrameHook& operator=(FrameHook&& other) noexcept;
    ~FrameHook() { remove(); }
    void remove();
    // True while the hook is installed.
    bool active() const { return !entry_.expired(); }

  private:
    friend class Engine;
    struct Entry;
    std::weak_ptr<Entry> entry_;
};

class Engine {
  public:
    static Engine& instance();
    // Drops every scene and object and starts afresh (tests, and each host run).
    static void reset();

    // Scenes are found by the "scene" name inside the JSON files of this folder.
    void setSceneFolder(std::string folder);
    // Replaces the current scene at the end of this frame.
    void loadScene(std::string_view name);
    // Starts loading in the background; see SceneLoadHandle.
    std::shared_ptr<SceneLoadHandle> loadSceneAsync(std::string_view name);
    // Loads a scene now, outside the frame loop (hosts and tests). Throws SceneError on a bad file,
    // and the current scene stays.
    Scene& loadSceneNow(std::string_view name);
    // Why the last scene or template load inside the frame loop failed (file, JSON path, what);
    // empty if none. The scene that was running goes on.
    const std::string& sceneError() const;
    // Builds a template file as a root of `scene` while the app runs (a panel opened on demand).
    // A broken file is reported as a scene load's fault is (sceneError) and gives nullptr.
    Node* instantiateTemplate(const std::string& templateName, Scene& scene);
    // A new empty live scene that becomes the active one (tests build scenes in code this way).
    Scene& createScene(std::string name);
    Scene* activeScene() const { return active_.get(); }
    // Nodes that survive scene loads live here.
    Scene& persistentScene() { return *persistent_; }
    void dontDestroyOnLoad(Node& root);
    // Minimum unscaled seconds a background load takes (test seam for slow loads).
    void setBackgroundLoadDelay(double seconds) { backgroundLoadDelay_ = seconds; }

    // A copy of `original` and its subtree under `parent` (nullptr: a root of the active scene),
    // fields copied and refs inside the subtree remapped to the copies.
    Node* clone(const Node& original, Node* parent);
    // Destroyed at the end of the frame.
    void destroy(Node* node);
    void destroy(Component* component);

    // First active node with this name, in hierarchy order (persistent scene last).
    Node* find(std::string_view name) const;
    Node* findWithTag(std::string_view tag) const;
    std::vector<Node*> findAllWithTag(std::string_view tag) const;
    // First running component of the type with this registry name.
    Component* findComponent(std::string_view typeName) const;
    template <class T>
    T* findObjectOfType() const;

    // Runs one frame of `unscaledDelta` seconds.
    void step(float unscaledDelta);
    // Runs `frames` frames on the fixed-step clock at `fps`.
    void runFixed(int frames, float fps);
    // Runs `hook` every frame in `phase` at `order` (see hook_order) until the handle goes.
    [[nodiscard]] FrameHook addFrameHook(FramePhase phase, int order, std::function<void()> hook);
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }

    // Runs `fn` inside the error boundary: a failure is logged once as "Kind: Type.operation: why".
    template <class F>
    static void guard(const Component& c, std::string_view operation, F&& fn) {
        try {
            fn();
        } catch (const MissingReference& e) {
            logFailure("MissingReference", c, operation, e.what());
        } catch (const std::exception& e) {
            logFailure("Exception", c, operation, e.what());
        }
    }
    static void logFailure(const char* kind, const Component& c, std::string_view operation, const char* why);

    // Engine-internal bookkeeping called by Node and Component.
    void attach(Component* c);
    void startRoutine(Component& owner, std::string_view name, Routine routine);
    void stopRoutines(const Component& owner);
    void addTimedCall(Component& owner, std::string_view op, float delay, float period);
    void cancelTimedCalls(const Component& owner, std::string_view op);
    void forEachNode(const std::function<void(Node&)>& fn) const;

  private:
    Engine();
    struct RoutineEntry;
    struct TimedCall;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    double backgroundLoadDelay_ = 0;
    bool quit_ = false;

    void runHooks(FramePhase phase);
    void runTimedCalls();
    void runStarts();
    void runHook(void (Component::*hook)(), bool TypeInfo::*runs, const char* name);
    void resumeRoutines(bool endOfFrame);
    void destroyPending();
    void switchScenes();
    void replaceActiveScene(std::unique_ptr<Scene> next);
    Scene& switchTo(std::string name, const nlohmann::json& expanded);
    void reportSceneError(const SceneError& e);
    void tearDown(Node& node);
    void tearDown(Component& c);
    void forgetDestroyed();
};

template <class T>
T* Engine::findObjectOfType() const {
    T* found = nullptr;
    forEachNode([&](Node& n) {
        if (!found && n.activeInHierarchy())
            if (auto* c = n.getComponent<T>()) found = c;
    });
    return found;
}

}  // namespace qelt
