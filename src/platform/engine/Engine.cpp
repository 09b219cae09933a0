/*
 * Drives every frame through step(), which runs hooks, timed calls, component callbacks and
 * routines, then frees what was destroyed and switches scenes. Requests made during a frame are
 * only recorded: destroy() and the scene loads fill pending fields that the end of step() works
 * off, so objects stay valid while hooks run. Component code runs inside guard(), so one failing
 * component does not stop the others. The lists can grow while they are walked, so the loops go by
 * index and copy what they need before calling out.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/FrameClock.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/SceneLoader.h"

namespace qelt {

// The frame order, in one place:
//   1. input edges                  6. routines (next frame, seconds, until)
//   2. main-thread tasks            7. onLateFrame
//   3. BeforeFrame hooks (audio)    8. Render hooks, then onGui and Gui hooks
//   4. timed calls                  9. end-of-frame routines, AfterFrame hooks
//   5. onStart, then onFrame       10. destruction, then a pending scene switch
// A component given to destruction before its onStart never starts (a copy that removes itself
// when created does nothing else).

struct FrameHook::Entry {
    int order;
    std::function<void()> fn;
    bool removed = false;
};

FrameHook& FrameHook::operator=(FrameHook&& other) noexcept {
    if (this != &other) {
        // The hook held until now must be removed first; overwriting the weak pointer alone would
        // leave it running with no handle to stop it.
        remove();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void FrameHook::remove() {
    // Only marked: the hook may be the one running; the engine sweeps it after its phase.
    if (auto e = entry_.lock()) e->removed = true;
    entry_.reset();
}

struct PendingScene {
    std::string name;
    std::future<nlohmann::json> parsed;
};

namespace {
// The engine's lists hold the objects' life blocks, never bare pointers: an object freed behind
// the engine's back (a scene that failed halfway, a subtree freed with its root) reads as null.
template <class T>
T* alive(const std::shared_ptr<ObjectLife>& life) {
    // The cast is unchecked, so the caller must name the type that the list was filled with.
    return life ? static_cast<T*>(life->object) : nullptr;
}
}  // namespace

struct Engine::RoutineEntry {
    std::shared_ptr<ObjectLife> life;  // the owning component's
    std::string name;
    Routine::Handle handle;
    // Frame number of the last suspension; a wait in seconds cannot end in that same frame.
    unsigned long long suspendedAt;
};

struct Engine::TimedCall {
    std::shared_ptr<ObjectLife> life;  // the owning component's
    std::string op;
    // In FrameClock::time(), the scaled clock, as an absolute time and not a remaining delay.
    double due;
    float period;  // < 0: once
    bool cancelled = false;
};

struct Engine::Impl {
    std::string sceneFolder;
    std::vector<std::shared_ptr<ObjectLife>> components;
    std::vector<RoutineEntry> routines;
    std::vector<TimedCall> timedCalls;
    std::vector<std::shared_ptr<ObjectLife>> destroyNodes;
    std::vector<std::shared_ptr<ObjectLife>> destroyComponents;
    // Sorted by order, then by when they were added; removed entries are swept after each phase.
    std::vector<std::shared_ptr<FrameHook::Entry>> hooks[4];
    std::vector<std::shared_ptr<FrameHook::Entry>> runningHooks;  // reused, so a frame allocates nothing
    // Empty means no switch is waiting. A second loadScene in the same frame overwrites the first.
    std::string pendingLoad;
    std::shared_ptr<SceneLoadHandle> pendingAsync;
    // Owned by the engine and not by a scene, so it outlives scene switches; switchTo hands it to
    // each build.
    std::unique_ptr<Scene> templates{std::make_unique<Scene>("(templates)", false)};
    // Keeps the last failure: a later load that succeeds does not clear it, only a new failure or
    // Engine::reset replaces it.
    std::string sceneError;
    bool inFrame = false;
};

namespace {
std::unique_ptr<Engine>& engineSlot() {
    static std::unique_ptr<Engine> e;
    return e;
}
}  // namespace

Engine::Engine()
    : impl_(std::make_unique<Impl>()),
      active_(std::make_unique<Scene>("(empty)")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    impl_->sceneFolder = std::string(QELT_ASSETS_DIR) + "/scenes";
}

Engine& Engine::instance() {
    auto& e = engineSlot();
    if (!e) e.reset(new Engine());
    return *e;
}

void Engine::reset() {
    auto& e = engineSlot();
    if (e) {
        // Tear down while the engine still exists, so onDisable/onDestroy can reach it.
        std::vector<Node*> roots;
        // The roots are copied first because onDisable and onDestroy may change the scenes' own
        // root lists while they are torn down.
        for (auto& r : e->active_->roots()) roots.push_back(r.get());
        for (auto& r : e->persistent_->roots()) roots.push_back(r.get());
        for (Node* r : roots) e->tearDown(*r);
        e->forgetDestroyed();
        // Routine handles do not free their coroutine frames, so any still held must be destroyed
        // by hand before the list is cleared.
        for (auto& r : e->impl_->routines)
            if (r.handle) r.handle.destroy();
        e->impl_->routines.clear();
    }
    e.reset(new Engine());
    FrameClock::reset();
    Input::reset();
}

float SceneLoadHandle::progress() const {
    if (done_) return 1.0f;
    return loaded_ ? 0.9f : 0.0f;
}

const std::string& Engine::sceneError() const {
    return impl_->sceneError;
}

void Engine::setSceneFolder(std::string folder) {
    impl_->sceneFolder = std::move(folder);
}

void Engine::loadScene(std::string_view name) {
    impl_->pendingLoad = std::string(name);
}

std::shared_ptr<SceneLoadHandle> Engine::loadSceneAsync(std::string_view name) {
    auto handle = std::make_shared<SceneLoadHandle>();
    handle->name_ = std::string(name);
    // The earliest completion, on the unscaled clock. Asked for at 10.0 with a delay of 2, the
    // load completes at the end of the first frame whose time is 12.0 or more.
    handle->readyAt_ = FrameClock::unscaledTime() + backgroundLoadDelay_;
    auto pending = std::make_shared<PendingScene>();
    pending->name = handle->name_;
    // Found in the background too: a file that cannot say which scene it is is reported when the
    // switch comes, like any other fault of the load.
    pending->parsed = std::async(std::launch::async, [folder = impl_->sceneFolder, name = handle->name_] {
        return SceneLoader::expandFile(SceneLoader::fileForScene(folder, name));
    });
    handle->pending_ = pending;
    // Only one background load can be pending. A later call takes this place, and the handle it
    // displaces never becomes done.
    impl_->pendingAsync = handle;
    return handle;
}

Scene& Engine::loadSceneNow(std::string_view name) {
    std::string file = SceneLoader::fileForScene(impl_->sceneFolder, std::string(name));
    return switchTo(std::string(name), SceneLoader::expandFile(file));
}

// The next scene is built detached, so that a fault anywhere in it leaves the current scene
// running; only then is the current one torn down and the new one placed.
Scene& Engine::switchTo(std::string name, const nlohmann::json& expanded) {
    BuiltScene built = SceneLoader::build(expanded, *impl_->templates);
    auto next = std::make_unique<Scene>(std::move(name));
    Scene* raw = next.get();
    replaceActiveScene(std::move(next));
    // Placed last, so the old scene's onDestroy hooks have finished and active_ already is the new
    // scene when the built nodes enter it.
    SceneLoader::place(std::move(built), *raw);
    return *raw;
}

Node* Engine::instantiateTemplate(const std::string& templateName, Scene& scene) {
    try {
        return SceneLoader::instantiateTemplate(templateName, nullptr, &scene);
    } catch (const SceneError& e) {
        reportSceneError(e);
        return nullptr;
    }
}

void Engine::reportSceneError(const SceneError& e) {
    impl_->sceneError = e.what();
    Log::error(std::string("cannot load scene: ") + e.what());
}

Scene& Engine::createScene(std::string name) {
    auto next = std::make_unique<Scene>(std::move(name));
    Scene* raw = next.get();
    replaceActiveScene(std::move(next));
    return *raw;
}

void Engine::replaceActiveScene(std::unique_ptr<Scene> next) {
    std::vector<Node*> roots;
    for (auto& r : active_->roots()) roots.push_back(r.get());
    // The old scene is still active_ during the teardown, so its hooks can look up nodes in it.
    // Its memory goes only when active_ is overwritten below.
    for (Node* r : roots) tearDown(*r);
    forgetDestroyed();
    active_ = std::move(next);
}

// Drops the entries of components that are freed or torn down, so that the phase loops no longer
// visit them.
void Engine::forgetDestroyed() {
    std::erase_if(impl_->components, [](const std::shared_ptr<ObjectLife>& life) {
        Component* c = alive<Component>(life);
        return !c || c->destroyed_;
    });
}

void Engine::dontDestroyOnLoad(Node& root) {
    // Only a root can move: a child, a node without a scene or one that is already persistent is
    // left where it is, without an error.
    if (root.parent() || root.scene() == persistent_.get() || !root.scene()) return;
    persistent_->adoptRoot(root.scene()->releaseRoot(&root));
}

Node* Engine::clone(const Node& original, Node* parent) {
    return SceneLoader::cloneTree(original, parent, parent ? nullptr : active_.get());
}

void Engine::destroy(Node* node) {
    if (!node || node->destroyed_) return;
    // The whole subtree is marked at once, so none of its components gets an onStart later in this
    // frame. Those already started keep their frame hooks until the end of the frame.
    node->visit([](Node& n) {
        for (auto& c : n.components()) c->doomed_ = true;
    });
    // Asking twice queues the node twice; destroyPending skips the second entry because its life
    // block then reads null or the node is marked destroyed.
    impl_->destroyNodes.push_back(node->life());
}

void Engine::destroy(Component* component) {
    if (!component || component->destroyed_) return;
    component->doomed_ = true;
    impl_->destroyComponents.push_back(component->life());
}

void Engine::forEachNode(const std::function<void(Node&)>& fn) const {
    for (auto& r : active_->roots()) r->visit(fn);
    for (auto& r : persistent_->roots()) r->visit(fn);
}

Node* Engine::find(std::string_view name) const {
    Node* found = nullptr;
    forEachNode([&](Node& n) {
        // The visit cannot stop early, so the test on found keeps the first match and ignores
        // later ones.
        if (!found && n.activeInHierarchy() && n.name == name) found = &n;
    });
    return found;
}

Node* Engine::findWithTag(std::string_view tag) const {
    auto all = findAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<Node*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<Node*> out;
    forEachNode([&](Node& n) {
        if (n.activeInHierarchy() && n.tag == tag) out.push_back(&n);
    });
    return out;
}

Component* Engine::findComponent(std::string_view typeName) const {
    // Goes by the order of attachment, not by the hierarchy as find() does, and skips components
    // that are not running.
    for (auto& life : impl_->components)
        if (Component* c = alive<Component>(life);
            c && !c->destroyed_ && c->running_ && c->typeName() == typeName)
            return c;
    return nullptr;
}

void Engine::attach(Component* c) {
    impl_->components.push_back(c->life());
}

void Engine::logFailure(const char* kind, const Component& c, std::string_view operation, const char* why) {
    Log::error(std::string(kind) + ": " + c.typeName() + "." + std::string(operation) + ": " + why);
}

// Routines.

void Engine::startRoutine(Component& owner, std::string_view name, Routine routine) {
    // From here the frame belongs to this function, which must either destroy it or store it in
    // the list.
    Routine::Handle h = routine.release();
    if (!h) return;
    guard(owner, name, [&] {
        h.resume();
        // An exception inside the coroutine is parked in its promise. Rethrowing it here lets
        // guard log it under the routine's name, and the exchange clears it so it is reported
        // once.
        if (h.promise().error) std::rethrow_exception(std::exchange(h.promise().error, nullptr));
    });
    // A routine that finishes without waiting never enters the list.
    if (h.done()) {
        h.destroy();
        return;
    }
    impl_->routines.push_back({owner.life(), std::string(name), h, FrameClock::frameCount()});
}

void Engine::stopRoutines(const Component& owner) {
    for (auto& r : impl_->routines)
        if (r.life->object == &owner && r.handle) {
            r.handle.destroy();
            // The entry stays with an empty handle, since erasing it here would shift the indexes
            // of a resumeRoutines pass in progress. That pass sweeps it at its end.
            r.handle = {};
        }
}

// Called twice per frame: the pass with false serves every wait except EndOfFrame, the pass with
// true serves only that one. A routine that asks for the end of the frame during onFrame therefore
// resumes in the same frame.
void Engine::resumeRoutines(bool endOfFrame) {
    auto& list = impl_->routines;
    const size_t count = list.size();  // routines started while resuming wait for the next pass
    for (size_t i = 0; i < count; ++i) {
        if (!list[i].handle || !list[i].life->object) continue;
        Routine::Handle h = list[i].handle;
        auto& w = h.promise().wait;
        bool ready = false;
        unsigned long long frame = FrameClock::frameCount();
        switch (w.kind) {
            case WaitKind::EndOfFrame:
                ready = endOfFrame;
                break;
            case WaitKind::NextFrame:
                ready = !endOfFrame && frame > w.afterFrame;
                break;
            case WaitKind::Seconds:
                // The frame test makes even a wait of zero seconds last until the next frame.
                ready = !endOfFrame && frame > list[i].suspendedAt && FrameClock::time() >= w.untilTime;
                break;
            case WaitKind::Until:
                ready = !endOfFrame && w.predicate && w.predicate();
                break;
            case WaitKind::None:
                ready = !endOfFrame;
                break;
        }
        if (!ready) continue;
        Component* owner = alive<Component>(list[i].life);
        // Copied, because a routine started during the resume may reallocate the list and move its
        // entries.
        std::string name = list[i].name;
        guard(*owner, name, [&] {
            h.resume();
            if (h.promise().error) std::rethrow_exception(std::exchange(h.promise().error, nullptr));
        });
        // The owner may have stopped its routines while this one ran.
        if (!list[i].handle) continue;
        if (h.done()) {
            h.destroy();
            list[i].handle = {};
        } else {
            list[i].suspendedAt = frame;
        }
    }
    std::erase_if(list, [](const RoutineEntry& r) {
        // An owner freed without stopRoutines leaves its coroutine frame behind; it is released
        // here before the entry goes.
        if (r.handle && !r.life->object) r.handle.destroy();
        return !r.handle || !r.life->object;
    });
}

// Timed calls.

void Engine::addTimedCall(Component& owner, std::string_view op, float delay, float period) {
    impl_->timedCalls.push_back({owner.life(), std::string(op), FrameClock::time() + delay, period});
}

void Engine::cancelTimedCalls(const Component& owner, std::string_view op) {
    // Only marks the calls, so an operation may cancel itself or others while runTimedCalls walks
    // the list.
    for (auto& t : impl_->timedCalls)
        if (t.life->object == &owner && (op.empty() || t.op == op)) t.cancelled = true;
}

void Engine::runTimedCalls() {
    auto& calls = impl_->timedCalls;
    // Calls added by an operation wait for the next frame, even with a delay of zero.
    const size_t count = calls.size();
    for (size_t i = 0; i < count; ++i) {
        if (calls[i].cancelled || !calls[i].life->object) continue;
        if (FrameClock::time() < calls[i].due) continue;
        Component* owner = alive<Component>(calls[i].life);
        std::string op = calls[i].op;
        if (calls[i].period >= 0)
            calls[i].due += std::max(calls[i].period, 1e-6f);
        else
            calls[i].cancelled = true;
        // Runs after due or cancelled is updated, so what the operation itself cancels is not
        // undone.
        owner->invoke(op);
    }
    std::erase_if(calls, [](const TimedCall& t) { return t.cancelled || !t.life->object; });
}

// Frame loop.

void Engine::runStarts() {
    auto& list = impl_->components;
    // The size is read anew each time, so a component attached and running by the time an onStart
    // returns is started in this same pass and gets its first onFrame this frame.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = alive<Component>(list[i]);
        if (!c || c->destroyed_ || c->doomed_ || !c->running_ || c->started_) continue;
        // Set before the call, so an onStart that throws is logged once and not tried again next
        // frame.
        c->started_ = true;
        guard(*c, "onStart", [c] { c->onStart(); });
    }
}

void Engine::runHook(void (Component::*hook)(), bool TypeInfo::*runs, const char* name) {
    auto& list = impl_->components;
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = alive<Component>(list[i]);
        // The type's flag chosen by `runs` filters out types that do not take part in this hook;
        // an override whose flag is false is not called. doomed_ is not tested here, so a started
        // component runs on until it is destroyed.
        if (!c || c->destroyed_ || !c->running_ || !c->started_ || !(c->type_->*runs)) continue;
        guard(*c, name, [c, hook] { (c->*hook)(); });
    }
}

void Engine::step(float unscaledDelta) {
    impl_->inFrame = true;
    FrameClock::beginFrame(unscaledDelta);
    Input::beginFrame();
    MainThread::drain();
    runHooks(FramePhase::BeforeFrame);
    runTimedCalls();
    runStarts();
    runHook(&Component::onFrame, &TypeInfo::runsFrame, "onFrame");
    resumeRoutines(false);
    runHook(&Component::onLateFrame, &TypeInfo::runsLateFrame, "onLateFrame");
    runHooks(FramePhase::Render);
    runHook(&Component::onGui, &TypeInfo::runsGui, "onGui");
    runHooks(FramePhase::Gui);
    resumeRoutines(true);
    runHooks(FramePhase::AfterFrame);
    // Destruction comes before the switch, so the objects given up in this frame leave the old
    // scene before it is torn down as a whole.
    destroyPending();
    switchScenes();
    impl_->inFrame = false;
}

void Engine::runFixed(int frames, float fps) {
    // A quit request is looked at between frames, so the frame that asks for it still runs to its
    // end. At 60 fps, 90 frames advance the unscaled clock by 1.5 seconds.
    for (int i = 0; i < frames && !quit_; ++i) step(1.0f / fps);
}

FrameHook Engine::addFrameHook(FramePhase phase, int order, std::function<void()> hook) {
    auto entry = std::make_shared<FrameHook::Entry>(FrameHook::Entry{order, std::move(hook)});
    auto& list = impl_->hooks[int(phase)];
    auto at =
        std::upper_bound(list.begin(), list.end(), order,
                         [](int o, const std::shared_ptr<FrameHook::Entry>& e) { return o < e->order; });
    list.insert(at, entry);
    FrameHook handle;
    handle.entry_ = entry;
    return handle;
}

void Engine::runHooks(FramePhase phase) {
    auto& list = impl_->hooks[int(phase)];
    // Run from a copy: a hook may add or remove hooks; one added now first runs next frame.
    auto& running = impl_->runningHooks;
    running.assign(list.begin(), list.end());
    for (auto& e : running)
        if (!e->removed) e->fn();
    running.clear();
    std::erase_if(list, [](const auto& e) { return e->removed; });
}

// Destruction.

void Engine::tearDown(Node& node) {
    // Children first, so a parent's onDestroy sees no half-torn children.
    for (auto& ch : node.children_) tearDown(*ch);
    for (auto& c : node.components_) tearDown(*c);
    node.destroyed_ = true;
    // With the node inactive, a later setEnabled on its components changes the flag but runs no
    // hook.
    node.activeInHierarchy_ = false;
}

void Engine::tearDown(Component& c) {
    if (c.running_) {
        c.running_ = false;
        guard(c, "onDisable", [&] { c.onDisable(); });
    }
    // A component whose node was never active has had no onCreate and so gets no onDestroy.
    if (c.created_ && !c.destroyed_) guard(c, "onDestroy", [&] { c.onDestroy(); });
    c.destroyed_ = true;
    // Done after the hooks, so routines and timed calls added by onDisable or onDestroy end as
    // well.
    stopRoutines(c);
    cancelTimedCalls(c, {});
}

void Engine::destroyPending() {
    // The list is taken over before the loop, so a component destroyed by one of these hooks waits
    // for the next frame. The node list is taken only afterwards, so a node destroyed by them
    // still goes in this frame.
    auto comps = std::move(impl_->destroyComponents);
    impl_->destroyComponents.clear();
    for (auto& life : comps) {
        Component* c = alive<Component>(life);
        if (!c || c->destroyed_) continue;
        tearDown(*c);
        forgetDestroyed();
        auto& owned = c->node_->components_;
        // Erasing the owning pointer frees the component; c must not be used after this.
        std::erase_if(owned, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    auto nodes = std::move(impl_->destroyNodes);
    impl_->destroyNodes.clear();
    for (auto& life : nodes) {
        // A node already freed with a destroyed ancestor in this batch reads as null.
        Node* n = alive<Node>(life);
        if (!n || n->destroyed_) continue;
        tearDown(*n);
        forgetDestroyed();
        if (Node* p = n->parent_) {
            std::erase_if(p->children_, [n](const std::unique_ptr<Node>& c) { return c.get() == n; });
        } else if (n->scene_) {
            // The root's ownership is handed back and dropped here, which frees the node and its
            // subtree.
            n->scene_->releaseRoot(n);
        }
    }
}

// Scene switches.

void Engine::switchScenes() {
    // A copy of the pointer, which keeps the handle alive after pendingAsync is cleared below.
    if (auto handle = impl_->pendingAsync) {
        auto& pending = *handle->pending_;
        // The load counts as complete by the clock alone, waiting for the parser if it is behind,
        // so that a fixed-step run switches on the same frame every time.
        if (!handle->loaded_ && FrameClock::unscaledTime() >= handle->readyAt_) {
            pending.parsed.wait();
            handle->loaded_ = true;
        }
        if (handle->loaded_ && handle->allowSceneActivation) {
            // Cleared before the switch, so a load that fails is reported once and not tried again
            // each frame; its handle then stays not done.
            impl_->pendingAsync.reset();
            try {
                switchTo(handle->name_, pending.parsed.get());
                handle->done_ = true;
            } catch (const SceneError& e) {
                reportSceneError(e);
            }
        }
    }
    // Runs after the background load, so if both are due in one frame the scene named by loadScene
    // ends up active.
    if (!impl_->pendingLoad.empty()) {
        std::string name = std::exchange(impl_->pendingLoad, {});
        try {
            loadSceneNow(name);
        } catch (const SceneError& e) {
            reportSceneError(e);
        }
    }
}

}  // namespace qelt
