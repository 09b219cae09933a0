#include <gtest/gtest.h>

#include "platform/render/BandPool.h"
#include "platform/render/FilterStage.h"

using namespace qelt;

namespace {

struct Invert : PixelFilter {
    void filterRows(const FilterPass& p, int y0, int y1) const override {
        for (int i = y0 * p.width; i < y1 * p.width; ++i) p.dst[i] = p.src[i] ^ 0x00ffffff;
    }
};

}  // namespace

// One picture zooming through many sizes keeps one filtered copy; pictures drawn at two sizes in one
// frame, or by two chains, keep one each.
TEST(PictureFilters, APictureAtANewSizeLeavesItsOldSizesBehind) {
    BandPool pool(2);
    Invert invert;
    PixelFilter* const one[] = {&invert};
    PixelFilter* const other[] = {&invert};
    auto photo = Texture::create(64, 64);
    PictureFilters filters;
    for (uint64_t frame = 1; frame <= 30; ++frame) {
        const int size = 100 + int(frame);
        auto out = filters.filtered(pool, one, photo, 0, 0, 64, 64, size, size, frame);
        ASSERT_EQ(out->width(), size);
        filters.filtered(pool, other, photo, 0, 0, 64, 64, 50, 50, frame);
        filters.endFrame(frame, 60);
    }
    EXPECT_EQ(filters.size(), 2u);

    filters.filtered(pool, one, photo, 0, 0, 64, 64, 80, 80, 31);
    filters.filtered(pool, one, photo, 0, 0, 64, 64, 90, 90, 31);
    EXPECT_EQ(filters.size(), 3u);
}
