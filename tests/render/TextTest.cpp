/*
 * Lays out and draws text, then judges it by its measured size or by the lit pixels left in a
 * RenderTarget. The drawing tests fill a DisplayList, render it on black and hand the target to
 * inkOf, whose bounding box and brightest pixel are checked against ranges rather than exact
 * pixels.
 */
#include <gtest/gtest.h>

#include "platform/render/Rasterizer.h"
#include "platform/render/TextLayout.h"

using namespace qelt;

namespace {

const char* kHindi = "जय श्री राम";

// Bounds start inverted, so the first lit pixel sets all four. With nothing lit they stay inverted
// and would pass the inside-the-rect checks, so a test must also check count.
struct Ink {
    int count = 0, minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    Color32 brightest{0, 0, 0, 0};  // the most covered pixel: the glyphs' own colour
};

// Lit pixels (any channel above 64) of a frame drawn on black.
Ink inkOf(const RenderTarget& t) {
    Ink ink;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            Color32 c = t.pixel(x, y);
            if (std::max({c.r, c.g, c.b}) < 64) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
            const Color32& b = ink.brightest;
            if (c.r + c.g + c.b > b.r + b.g + b.b) ink.brightest = c;
        }
    return ink;
}

}  // namespace

TEST(Text, DevanagariFindsAFontAndIsShaped) {
    TextStyle style;
    style.pixelSize = 40;
    EXPECT_EQ(TextLayout::unknownGlyphs(kHindi, style), 0);
    // Conjuncts and vowel signs join: the shaped run is not the sum of its characters drawn one by one.
    std::string_view s = kHindi;
    float naive = 0;
    for (size_t i = 0; i < s.size();) {
        // The lead byte gives the length of a UTF-8 character: a Devanagari letter starts with
        // 0xe0 and takes 3 bytes, the space takes 1. Stepping by n keeps i on a lead byte, so no
        // character is measured in halves.
        size_t n = (s[i] & 0x80) == 0 ? 1 : (s[i] & 0xf0) == 0xe0 ? 3 : (s[i] & 0xe0) == 0xc0 ? 2 : 4;
        naive += TextLayout::measure(s.substr(i, n), style).x;
        i += n;
    }
    float shaped = TextLayout::measure(kHindi, style).x;
    EXPECT_GT(shaped, 40);
    EXPECT_GT(std::fabs(shaped - naive), 4) << "shaped " << shaped << " naive " << naive;
}

TEST(Text, CaptionsInkStaysInsideTheirRectAndFollowsAlignment) {
    struct Case {
        const char* text;
        TextAlign align;
    } cases[] = {{kHindi, TextAlign::Center},
                 {"Happy Birthday", TextAlign::Center},
                 {"Happy Birthday", TextAlign::Left}};
    Rasterizer r(1);
    RenderTarget target(400, 160);
    // Spans x 20 to 380 and y 30 to 130, centred on (200, 80). The margin left inside the 400 x
    // 160 target is where ink straying out of the rect would show.
    Rect rect{20, 30, 360, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DisplayList list;
        TextStyle style;
        style.pixelSize = 40;
        style.align = c.align;
        style.vAlign = TextVAlign::Middle;
        style.color = {1, 1, 0, 1};
        list.addText(rect, c.text, style);
        r.renderScreen(list, target, Color::black());
        Ink ink = inkOf(target);
        EXPECT_GT(ink.count, 300);
        EXPECT_GE(ink.minX, rect.x);
        EXPECT_LE(ink.maxX, rect.xMax());
        EXPECT_GE(ink.minY, rect.y);
        EXPECT_LE(ink.maxY, rect.yMax());
        float cy = (ink.minY + ink.maxY) / 2.0f;
        EXPECT_NEAR(cy, rect.center().y, 12);
        if (c.align == TextAlign::Center) {
            EXPECT_NEAR((ink.minX + ink.maxX) / 2.0f, rect.center().x, 6);
        } else {
            EXPECT_LT(ink.minX, rect.x + 8);
        }
        // Drawn in the style's colour (yellow), not white or the background.
        EXPECT_GT(ink.brightest.r, 230);
        EXPECT_GT(ink.brightest.g, 230);
        EXPECT_LT(ink.brightest.b, 20);
    }
}

TEST(Text, MeasureWrapsAtTheWidthLimitAndClipCutsOverflow) {
    TextStyle style;
    style.pixelSize = 20;
    const char* text = "one two three four five six seven eight nine ten";
    Vec2 line = TextLayout::measure(text, style);
    Vec2 wrapped = TextLayout::measure(text, style, 120);
    EXPECT_LE(wrapped.x, 120.5f);
    // More than two and a half line heights means at least three lines.
    EXPECT_GT(wrapped.y, line.y * 2.5f);

    RenderTarget target(300, 100);
    Rasterizer r(1);
    DisplayList list;
    // Without wrapping the text runs on past the rect's right edge at 10 + 100 = 110, so only
    // clipping can keep ink out of the 190 columns beyond.
    style.wrap = false;
    style.clipOverflow = true;
    list.addText({10, 10, 100, 80}, text, style);
    r.renderScreen(list, target, Color::black());
    Ink ink = inkOf(target);
    EXPECT_GT(ink.count, 50);
    EXPECT_LE(ink.maxX, 110);
}
