/*
 * Drives nodes and components through activation, frames, cloning and destruction, and checks
 * which hooks they receive and in what order. Probe appends "label.hook" to the shared journal, so
 * most hook tests arrange a small tree, step the engine and compare the whole journal. The
 * remaining tests cover references, sibling order, lookup, transforms and UI rectangles.
 * EngineTest resets the engine, log and journal before each test, so expected journals start from
 * nothing.
 */
#include <gtest/gtest.h>

#include "Probe.h"

namespace qelt::test {

// Other tests rely on this registration too: the timed calls run "Tick" by name, and the scene
// files name the type, its fields and "Say" in JSON. Renaming an entry here breaks them at run
// time, not when compiling.
QELT_COMPONENT(Probe, t) {
    t.field("label", &Probe::label);
    t.field("other", &Probe::other);
    t.field("peer", &Probe::peer);
    t.field("count", &Probe::count);
    t.op("Touch", &Probe::Touch);
    t.op("Say", &Probe::Say);
    t.op("Tick", &Probe::Tick);
}

class Lifecycle : public EngineTest {
  protected:
    void SetUp() override {
        // Must come first: it resets the engine, and the scene has to be created in the engine
        // that the test will use.
        EngineTest::SetUp();
        scene = &Engine::instance().createScene("test");
    }
    // The label is set only after addComponent returns. On an active node create and enable have
    // by then been journaled as "p.create" and "p.enable", so tests that want their own label on
    // those hooks deactivate the node first.
    Probe* probe(Node* n, const std::string& label) {
        auto* p = n->addComponent<Probe>();
        p->label = label;
        return p;
    }
    Scene* scene = nullptr;
};

using Journal = std::vector<std::string>;

TEST_F(Lifecycle, HooksRunInEngineOrderAcrossTheFirstFrames) {
    Node* n = scene->addRoot("n");
    // Added to an active node: created and enabled at once, so the label is the default.
    n->addComponent<Probe>();
    EXPECT_EQ(journal(), (Journal{"p.create", "p.enable"}));
    clearJournal();
    // Start waits for the first step and comes before that step's frame hook; the second step adds
    // only frame and late.
    Engine::instance().step(1 / 30.f);
    Engine::instance().step(1 / 30.f);
    EXPECT_EQ(journal(), (Journal{"p.start", "p.frame", "p.late", "p.frame", "p.late"}));
}

// The child's own flag is never cleared. An inactive ancestor is enough to hold back even
// onCreate, and activating that ancestor delivers the hooks at once, without a step.
TEST_F(Lifecycle, InactiveParentGivesNoHooksUntilActivated) {
    Node* parent = scene->addRoot("parent");
    parent->setActive(false);
    Node* child = parent->addChild("child");
    probe(child, "c");
    Engine::instance().step(1 / 30.f);
    EXPECT_TRUE(journal().empty());
    parent->setActive(true);
    EXPECT_EQ(journal(), (Journal{"c.create", "c.enable"}));
}

TEST_F(Lifecycle, ReactivationEnablesAgainWithoutCreatingOrStartingAgain) {
    Node* n = scene->addRoot("n");
    n->setActive(false);
    probe(n, "a");
    n->setActive(true);
    Engine::instance().step(1 / 30.f);
    n->setActive(false);
    n->setActive(true);
    Engine::instance().step(1 / 30.f);
    EXPECT_EQ(journal(), (Journal{"a.create", "a.enable", "a.start", "a.frame", "a.late", "a.disable",
                                  "a.enable", "a.frame", "a.late"}));
}

// destroy() only schedules the end: the next step still gives the node its frame and late hooks,
// then disable and destroy. After that step only the Ref may be consulted, since n no longer
// points to a live node.
TEST_F(Lifecycle, DestructionHappensAtTheEndOfTheFrame) {
    Node* n = scene->addRoot("n");
    probe(n, "a");
    Ref<Node> ref(n);
    Engine::instance().step(1 / 30.f);
    clearJournal();
    Engine::instance().destroy(n);
    EXPECT_TRUE(ref);  // still there until the frame ends
    Engine::instance().step(1 / 30.f);
    EXPECT_EQ(journal(), (Journal{"a.frame", "a.late", "a.disable", "a.destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref, nullptr);
    EXPECT_TRUE(scene->roots().empty());
}

// The component's own switch holds back enable, start and the frame hooks, but not create, which
// depends on the node being active.
TEST_F(Lifecycle, DisabledComponentIsCreatedButNotEnabled) {
    Node* n = scene->addRoot("n");
    n->setActive(false);
    auto* p = probe(n, "a");
    p->setEnabled(false);
    n->setActive(true);
    EXPECT_EQ(journal(), (Journal{"a.create"}));
    Engine::instance().step(1 / 30.f);
    EXPECT_EQ(journal(), (Journal{"a.create"}));
}

// Touch reads other->name through an unset Ref. invoke() ends that call with one log line, and the
// next component's call still runs.
TEST_F(Lifecycle, MissingReferenceIsLoggedOnceAndLaterCallbacksStillRun) {
    Node* n = scene->addRoot("n");
    auto* broken = probe(n, "broken");
    auto* fine = probe(scene->addRoot("m"), "fine");
    broken->invoke("Touch");
    fine->other = n;
    fine->invoke("Touch");
    auto lines = Log::texts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "MissingReference: Probe.Touch: other is not set");
    EXPECT_EQ(journal().back(), "fine.touch:n");
}

TEST_F(Lifecycle, ReferenceToDestroyedObjectReadsNullAndSaysSo) {
    Node* target = scene->addRoot("target");
    auto* p = probe(scene->addRoot("n"), "a");
    p->other = target;
    Engine::instance().destroy(target);
    // The step is needed because destruction waits for the end of the frame. The message then
    // differs from that of a reference that was never set.
    Engine::instance().step(1 / 30.f);
    EXPECT_EQ(p->other, nullptr);
    p->invoke("Touch");
    EXPECT_TRUE(Log::contains("MissingReference: Probe.Touch: other has been destroyed"));
}

TEST_F(Lifecycle, CloneCopiesFieldsAndRemapsRefsInsideTheCopiedSubtree) {
    Node* outside = scene->addRoot("outside");
    Node* root = scene->addRoot("row");
    Node* label = root->addChild("label");
    auto* p = probe(root, "orig");
    p->other = label;  // inside: follows the copy
    p->peer = nullptr;
    auto* q = probe(label, "inner");
    q->other = outside;  // outside: stays
    q->peer = p;         // inside: follows the copy
    p->count = 7;

    Node* copy = Engine::instance().clone(*root, nullptr);
    auto* cp = copy->getComponent<Probe>();
    auto* cq = copy->child(0)->getComponent<Probe>();
    EXPECT_EQ(cp->count, 7);
    EXPECT_EQ(cp->label, "orig");
    EXPECT_EQ(cp->other.get(), copy->child(0));
    EXPECT_EQ(cq->other.get(), outside);
    EXPECT_EQ(cq->peer.get(), cp);
    // The copy is a new, live object that got its own hooks (the original was labelled after its own).
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "orig.create"), 1);
}

TEST_F(Lifecycle, SiblingOrderAndMoveToFirst) {
    Node* list = scene->addRoot("list");
    for (auto name : {"a", "b", "c"}) list->addChild(name);
    list->child(2)->setAsFirstSibling();
    EXPECT_EQ(list->child(0)->name, "c");
    EXPECT_EQ(list->child(1)->name, "a");
    EXPECT_EQ(list->child(0)->siblingIndex(), 0u);
}

// The first "x" in hierarchy order is inactive, so the search passes it over and goes on to the
// one under b.
TEST_F(Lifecycle, FindReturnsFirstActiveNodeInHierarchyOrder) {
    Node* a = scene->addRoot("a");
    Node* hidden = a->addChild("x");
    hidden->setActive(false);
    Node* b = scene->addRoot("b");
    Node* x = b->addChild("x");
    x->tag = "Audio";
    EXPECT_EQ(Engine::instance().find("x"), x);
    EXPECT_EQ(Engine::instance().findWithTag("Audio"), x);
}

// World x is 1 + 2 * 1 = 3. Setting world y to 14.7 under this parent means a local y of (14.7 -
// 2) / 2 = 6.35; reading it back rounds in float, hence the tolerance.
TEST_F(Lifecycle, WorldPositionFollowsParentsAndCanBeSetKeepingTheParent) {
    Node* parent = scene->addRoot("p");
    parent->transform().setLocalPosition({1, 2, 3});
    parent->transform().setLocalScale({2, 2, 2});
    Node* child = parent->addChild("c");
    child->transform().setLocalPosition({1, 0, 0});
    Vec3 w = child->transform().worldPosition();
    EXPECT_FLOAT_EQ(w.x, 3);
    child->transform().setWorldPosition({0, 14.7f, -10});
    EXPECT_EQ(child->parent(), parent);
    Vec3 back = child->transform().worldPosition();
    EXPECT_NEAR(back.y, 14.7f, 1e-4);
    EXPECT_NEAR(back.z, -10, 1e-4);
}

TEST_F(Lifecycle, UiRectOfANonStretchedElementIsItsSizeAroundThePivot) {
    Node* canvas = scene->addRoot("canvas");
    canvas->ensureRect().sizeDelta = {720, 1280};
    Node* bar = canvas->addChild("bar");
    UiRect& r = *bar->rect();
    r.pivot = {0.5f, 0};
    r.sizeDelta = {10, 100};
    EXPECT_EQ(r.rect(), (Rect{-5, 0, 10, 100}));
    r.setSize({10, 62.8125f});
    EXPECT_EQ(r.rect(), (Rect{-5, 0, 10, 62.8125f})) << "a bar pivoted at its foot grows upward from it";
    r.pivot = {0.5f, 0.5f};
    EXPECT_EQ(r.rect(), (Rect{-5, -31.40625f, 10, 62.8125f}));
    Node* full = canvas->addChild("full");
    full->rect()->anchorMin = {0, 0};
    full->rect()->anchorMax = {1, 1};
    full->rect()->sizeDelta = {0, 0};
    EXPECT_EQ(full->rect()->size(), (Vec2{720, 1280}));
}

}  // namespace qelt::test
