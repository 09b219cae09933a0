// Rect layout, canvas sizing and the layout groups, checked against hand-worked tables.
#include <cmath>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/RadialLayoutGroup.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace qelt::test {
namespace {

// Position and size are compared field by field with non-fatal checks, so one wrong rect reports
// each field that is off and the later rows of a table still run. A rect's x and y are its
// lower-left corner, with y growing upwards.
void expectRect(Rect got, Rect want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.width, want.width, 0.01f) << what;
    EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

// The fields feed uiChild and inParent is the answer. For "centre moved" the anchor is the
// parent's centre (0, 0), so the pivot lands on (10, -20); half of 100 x 50 taken off gives the
// corner (-40, -45).
struct AnchorCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, pos;
    Rect inParent;  // parent 400 x 200, pivot at its centre: x -200..200, y -100..100
};

TEST(UiLayout, AnchorsPivotsAndStretchPlaceTheRect) {
    // Where the anchors differ, the size delta is added to the distance between them: 400 - 20 =
    // 380 and 200 - 10 = 190 for the insets row. Where they coincide, it is the size itself.
    const AnchorCase cases[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {-50, -25, 100, 50}},
        {"centre moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, -20}, {-40, -45, 100, 50}},
        {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {80, 40}, {0, 0}, {-200, 60, 80, 40}},
        {"bottom-right, pivot bottom-right", {1, 0}, {1, 0}, {1, 0}, {80, 40}, {-5, 5}, {115, -95, 80, 40}},
        {"stretch with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {0, 0}, {-190, -95, 380, 190}},
        {"stretch across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, {-200, 70, 400, 30}},
        {"stretch-y at the left", {0, 0}, {0, 1}, {0, 0.5f}, {60, 0}, {10, 0}, {-190, -100, 60, 200}},
    };
    for (const auto& c : cases) {
        // A new engine for each row keeps the nodes of the row before out of this one.
        freshEngine(400, 200);
        Canvas* canvas = makeCanvas("C");
        Node* n = uiChild(&canvas->node(), "N", c.sizeDelta, c.pos, c.anchorMin, c.anchorMax, c.pivot);
        expectRect(n->rect()->rectInParent(), c.inParent, c.name);
    }
}

TEST(UiLayout, ExplicitSizeOnAStretchedRectSetsTheLaidOutSize) {
    freshEngine(400, 200);
    Canvas* canvas = makeCanvas("C");
    Node* box = uiChild(&canvas->node(), "Box", {400, 200});
    // The anchors run along the parent's bottom edge, so x is stretched and y is not, which lets
    // one setSize call cover both meanings of the size delta.
    Node* n = uiChild(box, "Bar", {0, 0}, {}, {0, 0}, {1, 0}, {0.5f, 0});
    n->rect()->setSize({300, 75});
    // Along the stretched axis the size delta becomes an inset; along the other it is the size.
    EXPECT_NEAR(n->rect()->sizeDelta.x, -100, 0.01f);
    EXPECT_NEAR(n->rect()->sizeDelta.y, 75, 0.01f);
    expectRect(n->rect()->rectInParent(), {-150, -100, 300, 75}, "set inside a 400-wide parent");
    // The stored delta of -100 stays: 600 - 100 = 500 wide, from x -250. The height does not
    // depend on the parent, so it is still 75.
    box->rect()->sizeDelta = {600, 200};
    expectRect(n->rect()->rectInParent(), {-250, -100, 500, 75}, "the inset follows a wider parent");
}

// Match 0 takes the width ratio and match 1 the height ratio. Between them the blend is geometric:
// 1440 / 720 = 2 and 1280 / 1280 = 1 at match 0.5 give 2^0.5 * 1^0.5 = 1.414, where a plain
// average would give 1.5.
TEST(UiLayout, ScalerMatchesWidthOrHeightOfThePortraitReference) {
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {{720, 1280, 0, 1},
                 {360, 640, 0, 0.5f},
                 {1080, 1280, 0, 1.5f},
                 {1080, 1280, 1, 1},
                 {1440, 1280, 0.5f, std::sqrt(2.0f)}};
    for (auto c : cases) {
        freshEngine(c.w, c.h);
        Canvas* canvas = makeCanvas("C");
        auto* s = canvas->node().addComponent<CanvasScaler>();
        s->matchWidthOrHeight = c.match;
        // The match value is set after the canvas exists, so a layout pass has to run before the
        // scale and size are read.
        UiSystem::layoutAll();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
        // The canvas rect is measured in scaled units, not screen pixels: a 360 x 640 screen at
        // scale 0.5 still gives children a 720 x 1280 canvas.
        EXPECT_NEAR(canvas->node().rect()->size().x, c.w / c.scale, 0.01f);
        EXPECT_NEAR(canvas->node().rect()->size().y, c.h / c.scale, 0.01f);
    }
}

// A 300 x 200 group with three children of 40 x 20, 60 x 30, 20 x 10.
Node* groupWithChildren(Canvas* canvas) {
    // The order of creation is the layout order and matches child(0) to child(2) in the checks.
    // The three sizes differ so that alignment shows on both axes.
    Node* g = uiChild(&canvas->node(), "Group", {300, 200});
    uiChild(g, "A", {40, 20});
    uiChild(g, "B", {60, 30});
    uiChild(g, "C", {20, 10});
    return g;
}

// The configure field is a plain function pointer, so its lambdas cannot capture anything. It runs
// once the children are in place and before the layout pass.
struct GroupCase {
    const char* name;
    void (*configure)(Node& group);
    Rect a, b, c;  // children's rects in the group's space (x -150..150, y -100..100)
};

TEST(UiLayout, LayoutGroupsPlaceChildrenWithPaddingSpacingAndAlignment) {
    const GroupCase cases[] = {
        {"horizontal, upper left, padding and spacing",
         [](Node& g) {
             auto* h = g.addComponent<HorizontalLayoutGroup>();
             // Padding is left, right, top, bottom. A starts at -150 + 10 = -140 with its top at
             // 100 - 5 = 95, hence y 75; B follows at -140 + 40 + 4 = -96.
             h->padding = {10, 0, 5, 0};
             h->spacing = 4;
         },
         {-140, 75, 40, 20},
         {-96, 65, 60, 30},
         {-32, 85, 20, 10}},
        {"horizontal, middle centre",
         [](Node& g) {
             auto* h = g.addComponent<HorizontalLayoutGroup>();
             // The row is 40 + 60 + 20 = 120 wide, so it starts at -60, while each child is
             // centred in height on its own.
             h->childAlignment = TextAnchor::MiddleCenter;
         },
         {-60, -10, 40, 20},
         {-20, -15, 60, 30},
         {40, -5, 20, 10}},
        {"horizontal, control and force-expand width and height",
         [](Node& g) {
             auto* h = g.addComponent<HorizontalLayoutGroup>();
             // Two gaps of 15 leave 270 of the 300 units, shared equally as 90 each; the
             // children's own sizes no longer count.
             h->spacing = 15;
             h->childControlWidth = h->childControlHeight = true;
             h->childForceExpandWidth = h->childForceExpandHeight = true;
         },
         {-150, -100, 90, 200},
         {-45, -100, 90, 200},
         {60, -100, 90, 200}},
        {"vertical, upper right, spacing",
         [](Node& g) {
             auto* v = g.addComponent<VerticalLayoutGroup>();
             v->spacing = 10;
             v->childAlignment = TextAnchor::UpperRight;
         },
         {110, 80, 40, 20},
         {90, 40, 60, 30},
         {130, 20, 20, 10}},
        {"vertical, lower left, padding bottom",
         [](Node& g) {
             auto* v = g.addComponent<VerticalLayoutGroup>();
             // The 60-unit stack rests on the bottom padding at -100 + 20 = -80, so C, the last
             // child, is lowest and A starts at -40.
             v->padding = {0, 0, 0, 20};
             v->childAlignment = TextAnchor::LowerLeft;
         },
         {-150, -40, 40, 20},
         {-150, -70, 60, 30},
         {-150, -80, 20, 10}},
        {"grid, two columns, cells 50 x 40, spacing 10",
         [](Node& g) {
             auto* gr = g.addComponent<GridLayoutGroup>();
             gr->cellSize = {50, 40};
             gr->spacing = {10, 10};
             gr->constraint = GridConstraint::FixedColumnCount;
             // The third child wraps to a second row at 60 - 10 - 40 = 10. Cells replace the
             // children's own sizes.
             gr->constraintCount = 2;
         },
         {-150, 60, 50, 40},
         {-90, 60, 50, 40},
         {-150, 10, 50, 40}},
        {"grid, flexible columns, centred block",
         [](Node& g) {
             auto* gr = g.addComponent<GridLayoutGroup>();
             // Three cells of 100 just fit the width of 300, so they form one row, centred in
             // height at y -50..50.
             gr->cellSize = {100, 100};
             gr->childAlignment = TextAnchor::MiddleCenter;
         },
         {-150, -50, 100, 100},
         {-50, -50, 100, 100},
         {50, -50, 100, 100}},
    };
    for (const auto& c : cases) {
        freshEngine(400, 400);
        Canvas* canvas = makeCanvas("C");
        Node* g = groupWithChildren(canvas);
        c.configure(*g);
        UiSystem::layoutAll();
        expectRect(g->child(0)->rect()->rectInParent(), c.a, c.name);
        expectRect(g->child(1)->rect()->rectInParent(), c.b, c.name);
        expectRect(g->child(2)->rect()->rectInParent(), c.c, c.name);
    }
}

TEST(UiLayout, RadialGroupPutsPivotsOnTheCircleAndTurnsThemOutwards) {
    freshEngine(400, 400);
    Canvas* canvas = makeCanvas("C");
    Node* g = uiChild(&canvas->node(), "Ring", {300, 300});
    for (int i = 0; i < 4; ++i)
        uiChild(g, "Bar" + std::to_string(i), {10, 40}, {}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0});
    auto* r = g->addComponent<RadialLayoutGroup>();
    r->radius = 100;
    // Four children share the full turn in steps of 90 degrees, anticlockwise from straight up:
    // bar 1 is at 180 degrees, which is (-100, 0). Each pivot is the middle of a bar's foot, so
    // the bar stands outside the circle.
    r->startAngle = 90;
    UiSystem::layoutAll();
    const Vec2 want[] = {{0, 100}, {-100, 0}, {0, -100}, {100, 0}};
    const float turn[] = {0, 90, 180, 270};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = g->child(i)->rect()->localPivotPosition();
        EXPECT_NEAR(p.x, want[i].x, 0.01f) << i;
        EXPECT_NEAR(p.y, want[i].y, 0.01f) << i;
        // The bar's up (its local +y) points away from the centre.
        Vec3 up = g->child(i)->transform().localRotation().rotate({0, 1, 0});
        // Dividing the wanted position by the radius of 100 gives the unit vector pointing
        // outwards.
        EXPECT_NEAR(up.x, want[i].x / 100, 1e-3f) << i << " turned " << turn[i];
        EXPECT_NEAR(up.y, want[i].y / 100, 1e-3f) << i;
    }
}

TEST(UiLayout, ContentSizeFitterGrowsAListWithItsRows) {
    freshEngine(400, 400);
    Canvas* canvas = makeCanvas("C");
    // The height starts at 0 and is left to the fitter, which takes it from the layout group's
    // preferred height.
    Node* list = uiChild(&canvas->node(), "List", {200, 0}, {}, {0, 1}, {1, 1}, {0.5f, 1});
    auto* v = list->addComponent<VerticalLayoutGroup>();
    v->spacing = 5;
    v->padding = {0, 0, 10, 10};
    list->addComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    for (int i = 0; i < 6; ++i) uiChild(list, "Row" + std::to_string(i), {200, 50});
    UiSystem::layoutAll();
    EXPECT_NEAR(list->rect()->size().y, 6 * 50 + 5 * 5 + 20, 0.01f);
    // An inactive row gives up both its height and its gap: 345 drops by 50 + 5 to 290 after the
    // next pass.
    list->child(5)->setActive(false);
    UiSystem::layoutAll();
    EXPECT_NEAR(list->rect()->size().y, 5 * 50 + 4 * 5 + 20, 0.01f);
}

}  // namespace
}  // namespace qelt::test
