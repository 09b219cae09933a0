#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/Log.h"
#include "platform/render/Rasterizer.h"
#include "platform/render/SvgCache.h"

using namespace qelt;

namespace {

std::string writeSvg() {
    std::filesystem::create_directories(QELT_TEST_TMP);
    std::string path = std::string(QELT_TEST_TMP) + "/half.svg";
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
    const std::string dir = std::string(QELT_TEST_TMP) + "/svg-kinds-" + std::to_string(::getpid());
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
