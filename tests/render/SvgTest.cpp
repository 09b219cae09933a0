#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/render/BandPool.h"
#include "platform/render/Rasterizer.h"
#include "platform/render/SvgCache.h"
#include "support/TestFolder.h"

using namespace qelt;

namespace {

std::string writeSvg(const std::string& name = "half.svg") {
    std::filesystem::create_directories(QELT_TEST_TMP);
    std::string path = std::string(QELT_TEST_TMP) + "/" + name;
    std::ofstream(path)
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">)"
           R"(<rect x="0" y="0" width="10" height="20" fill="#ffffff"/></svg>)";
    return path;
}

// Columns over which a row goes from lit (> 90%) to dark (< 10%).
int edgeWidth(const RenderTarget& t, int y) {
    int firstBelow90 = -1, firstBelow10 = -1;
    for (int x = 0; x < t.width(); ++x) {
        int v = t.pixel(x, y).r;
        if (firstBelow90 < 0 && v < 230) firstBelow90 = x;
        if (firstBelow10 < 0 && v < 25) firstBelow10 = x;
    }
    return firstBelow10 - firstBelow90;
}

// Bytes of one raster of `side` x `side` pixels.
size_t rasterBytes(int side) {
    return size_t(side) * size_t(side) * 4;
}

}  // namespace

TEST(Svg, SpriteIsCrispAtEverySize) {
    auto sprite = Sprite::fromSvg(writeSvg());
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->size(), (Vec2{20, 20}));
    Rasterizer r(1);
    for (int size : {40, 400}) {
        SCOPED_TRACE(size);
        RenderTarget target(size, size);
        DisplayList list;
        ImageDraw d;
        d.quad = Quad::screen({0, 0, float(size), float(size)});
        d.sprite = sprite;
        list.addImage(d);
        r.renderScreen(list, target, Color::black());
        EXPECT_EQ(target.pixel(size / 4, size / 2).r, 255);
        EXPECT_EQ(target.pixel(size * 3 / 4, size / 2).r, 0);
        EXPECT_LE(edgeWidth(target, size / 2), 2);
    }
    EXPECT_GE(SvgCache::shared().rasterCount(), 2u);
    auto raster = SvgCache::shared().raster(sprite->svgPath, 400, 400);
    EXPECT_EQ(raster, SvgCache::shared().raster(sprite->svgPath, 400, 400));  // cached per size
}

TEST(Svg, MissingFileIsLoggedOnce) {
    Log::clear();
    EXPECT_FALSE(Sprite::fromSvg("/nonexistent/art.svg"));
    EXPECT_FALSE(SvgCache::shared().raster("/nonexistent/art.svg", 10, 10));
    int lines = 0;
    for (auto& t : Log::texts()) lines += t.find("/nonexistent/art.svg") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(Log::contains("cannot load SVG"));
}

// Art that is not a file is named; a fifo would have kept the loader waiting for a writer.
TEST(Svg, ArtThatIsNotAFileIsNamed) {
    const std::string dir = qelt::test::freshTestFolder("svg-kinds-").string();
    std::filesystem::create_directories(dir + "/folder.svg");
    ::mkfifo((dir + "/pipe.svg").c_str(), 0644);
    const std::pair<std::string, std::string> cases[] = {
        {dir + "/folder.svg", "cannot load SVG: a folder, not a file: "},
        {dir + "/pipe.svg", "cannot load SVG: a named pipe (fifo), not a file: "}};
    for (auto& [path, said] : cases) {
        Log::clear();
        EXPECT_FALSE(Sprite::fromSvg(path)) << path;
        EXPECT_TRUE(Log::contains(said + path)) << path;
    }
}

// Art of a screen the user left stays while the budget allows, however long they were away.
TEST(SvgBudget, ArtNotDrawnForLongIsKeptWithinBudget) {
    const std::string path = writeSvg("kept.svg");
    SvgCache cache;
    cache.setBudget(3 * rasterBytes(100));
    auto home = cache.raster(path, 100, 100);
    cache.endFrame();
    for (int frame = 0; frame < 2000; ++frame) {
        cache.raster(path, 120, 120);  // another screen's art, drawn every frame
        cache.endFrame();
    }
    EXPECT_EQ(cache.raster(path, 100, 100), home);
    EXPECT_EQ(cache.rasterCount(), 2u);
}

// Beyond the budget the least recently drawn art goes first, and only as much as needed.
TEST(SvgBudget, LeastRecentlyDrawnIsDroppedBeyondBudget) {
    const std::string path = writeSvg("lru.svg");
    SvgCache cache;
    cache.setBudget(3 * rasterBytes(100));
    auto draw = [&](int height) {
        std::weak_ptr<Texture> t = cache.raster(path, 100, height);
        for (uint64_t i = 0; i <= SvgCache::kInUseFrames; ++i) cache.endFrame();
        return t;
    };
    auto a = draw(100), b = draw(99), c = draw(98);
    draw(100);  // a drawn again: b is now the least recent
    auto d = draw(97);
    EXPECT_TRUE(b.expired());
    for (auto* kept : {&a, &c, &d}) EXPECT_FALSE(kept->expired());
    EXPECT_EQ(cache.rasterCount(), 3u);
    EXPECT_LE(cache.rasterBytes(), 3 * rasterBytes(100));
}

// Art drawn in the last frames is kept over budget, so a frame needing more than the budget does not
// render it again each frame.
TEST(SvgBudget, ArtInUseIsKeptOverBudget) {
    const std::string path = writeSvg("inuse.svg");
    SvgCache cache;
    cache.setBudget(0);
    auto first = cache.raster(path, 100, 100);
    for (int frame = 0; frame < 50; ++frame) {
        EXPECT_EQ(cache.raster(path, 100, 100), first);
        cache.endFrame();
    }
}

// A long session drawing art at ever new sizes (a window being resized) stays within the budget plus the
// art still in use.
TEST(SvgBudget, ManySizesStayBounded) {
    const std::string path = writeSvg("sizes.svg");
    SvgCache cache;
    const size_t budget = 20 * rasterBytes(64);
    cache.setBudget(budget);
    auto screen = cache.raster(path, 64, 64);
    size_t most = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        cache.raster(path, 64, 64);
        cache.raster(path, 40 + frame % 750, 40 + frame / 750);
        cache.endFrame();
        most = std::max(most, cache.rasterBytes());
    }
    const size_t largest = size_t(789) * 41 * 4;
    EXPECT_LE(most, budget + (SvgCache::kInUseFrames + 1) * largest);
    EXPECT_EQ(cache.raster(path, 64, 64), screen);  // drawn every frame, never dropped
}

// Art swelling with the music asks for a new size every frame: it is rasterized a few times, each raster at
// most 3% larger than asked and of the same shape, while art drawn at one size keeps its exact raster.
TEST(SvgBudget, ArtDrawnAtEverNewSizesIsRasterizedAFewTimes) {
    const std::string path = writeSvg("swelling.svg");
    SvgCache cache;
    auto steady = cache.raster(path, 64, 64);
    for (int frame = 0; frame < 200; ++frame) {
        const int w = 300 + frame, h = (300 + frame) * 2 / 3;
        auto t = cache.raster(path, w, h);
        ASSERT_TRUE(t);
        EXPECT_GE(t->width(), w) << frame;
        EXPECT_GE(t->height(), h) << frame;
        EXPECT_LE(t->width(), w * 1.03 + 1) << frame;
        EXPECT_NEAR(double(t->width()) / t->height(), double(w) / h, 0.01) << frame;
        EXPECT_EQ(cache.raster(path, 64, 64), steady);
        cache.endFrame();
    }
    // 300 to 500 pixels is 18 steps of the grid (the short side's rounding doubles a few), besides the first
    // sizes rasterized exactly: a fifth of the 200 sizes asked.
    EXPECT_LE(cache.rasterCount(), 40u);
}

// Art pulsing with the beat, back and forth over the same sizes, whose asked height also follows the
// rounding of its place (one pixel more every other frame): after the first few, each size is served by a
// raster already made, at most a grid step larger and of the same shape, not rasterized again.
TEST(SvgBudget, ArtPulsingBackAndForthIsRasterizedOncePerGridStep) {
    const std::string path = writeSvg("pulsing.svg");
    SvgCache cache;
    for (int beat = 0; beat < 6; ++beat)
        for (int step = 0; step < 40; ++step) {
            const int w = 300 + 3 * (beat % 2 ? 39 - step : step), h = w * 7 / 5 + step % 2;
            auto t = cache.raster(path, w, h);
            ASSERT_TRUE(t);
            EXPECT_GE(t->width(), w);
            EXPECT_GE(t->height(), h);
            EXPECT_LE(t->height(), h * 1.03 + 1);
            EXPECT_NEAR(double(t->width()) / t->height(), double(w) / h, 0.01);
            cache.endFrame();
        }
    // 300 to 417 pixels wide is 12 steps of the grid (a few doubled where the height's step falls
    // elsewhere), besides the first 4 sizes rasterized exactly; a raster per rounding would be about 30.
    EXPECT_LE(cache.rasterCount(), 20u);
    // Another file whose name starts with this one's and '@' never serves for it.
    const std::string other = path + "@2x.svg";
    std::filesystem::copy_file(path, other, std::filesystem::copy_options::overwrite_existing);
    for (int w = 300; w < 420; w += 3) {
        auto mine = cache.raster(path, w, w * 7 / 5), theirs = cache.raster(other, w, w * 7 / 5);
        EXPECT_NE(mine, theirs) << w;
        cache.endFrame();
    }
}

// A frame's new art rendered at once on the pool gives every item the raster that asking the cache item by
// item would have given: the same sizes (a size snapped up, then the snapped size asked for itself, a size
// asked twice, one served by a near size, another file) with the same pixels, frame after frame, and the
// cache then holds the same.
TEST(SvgBudget, ArtRenderedAheadIsWhatAskingOneByOneGives) {
    const std::string bars = writeSvg("bars.svg"), other = writeSvg("other.svg");
    struct Ask {
        const std::string* path;
        int width, height;
    };
    const std::vector<std::vector<Ask>> frames = {
        {{&bars, 14, 100}, {&bars, 14, 40}, {&bars, 14, 30}, {&bars, 14, 20}, {&other, 64, 64}},
        {{&bars, 14, 50},
         {&bars, 14, 49},
         {&bars, 14, 50},
         {&bars, 14, 49},
         {&other, 64, 64},
         {&bars, 14, 100}},
        {{&bars, 14, 77}, {&bars, 14, 75}, {&bars, 14, 75}, {&other, 65, 65}, {&other, 300, 300}},
        // Pulsing: each size served by one a grid step larger made earlier in the frame.
        {{&bars, 15, 290}, {&bars, 14, 290}, {&bars, 15, 291}, {&bars, 14, 288}, {&bars, 15, 280}},
    };
    SvgCache oneByOne, ahead;
    BandPool pool(3);
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<SvgCache::Want> wants;
        for (const Ask& a : frames[f]) wants.push_back({a.path, a.width, a.height, nullptr});
        ahead.prefetch(wants, pool);
        for (size_t i = 0; i < wants.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << f << ", want " << i);
            auto asked = oneByOne.raster(*wants[i].path, wants[i].width, wants[i].height);
            const auto& got = wants[i].texture;
            ASSERT_TRUE(asked && got);
            ASSERT_EQ(got->width(), asked->width());
            ASSERT_EQ(got->height(), asked->height());
            EXPECT_TRUE(std::equal(got->argb(), got->argb() + got->width() * got->height(), asked->argb()));
            EXPECT_EQ(ahead.raster(*wants[i].path, got->width(), got->height()), got);  // and kept
        }
        oneByOne.endFrame();
        ahead.endFrame();
        EXPECT_EQ(ahead.rasterCount(), oneByOne.rasterCount());
        EXPECT_EQ(ahead.rasterBytes(), oneByOne.rasterBytes());
    }
}
