// A coloured particle picture in a colour is composited in one pass of our own. It must give the very
// pixels of the two pixman passes it stands for (over: black at the colour's alpha through the picture's
// alpha, then the colour's channels added through the picture's channels; additive: the colour added
// through the picture's channels), for any colour, any size and wherever the stamp meets the band's edges.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/render/raster/TintedStamp.h"

using namespace qelt;

namespace {

constexpr int kBandWidth = 45, kBandRows = 23;

// Premultiplied pixels: clear, opaque and in-between ones, with runs of clear ones as round a stamp's shape.
std::vector<uint32_t> pixels(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(static_cast<size_t>(count));
    for (uint32_t& p : px) {
        uint32_t kind = rng() % 8, a = kind < 2 ? 0 : kind < 4 ? 255 : rng() % 256;
        auto channel = [&] { return a ? rng() % (a + 1) : 0; };
        p = a << 24 | channel() << 16 | channel() << 8 | channel();
    }
    for (size_t i = 0; i + 5 < px.size(); i += 11) std::fill_n(px.begin() + long(i), 5, 0u);
    return px;
}

struct Pixman {
    pixman_image_t* image;
    explicit Pixman(pixman_image_t* i) : image(i) {}
    ~Pixman() { pixman_image_unref(image); }
};

void twoPasses(std::vector<uint32_t>& band, std::vector<uint32_t>& stamp, int w, int h, int dx, int dy,
               uint32_t color, bool additive) {
    Pixman dest(
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kBandWidth, kBandRows, band.data(), kBandWidth * 4));
    Pixman mask(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, stamp.data(), w * 4));
    pixman_image_set_component_alpha(mask.image, 1);
    int alphaStride = (w + 3) / 4 * 4;
    std::vector<uint8_t> alpha(size_t(alphaStride) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha[size_t(y * alphaStride + x)] = uint8_t(stamp[size_t(y * w + x)] >> 24);
    Pixman alphaMask(
        pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(alpha.data()), alphaStride));
    uint32_t added = color;
    if (!additive) {
        pixman_color_t black{0, 0, 0, uint16_t((color >> 24) * 257)};
        Pixman room(pixman_image_create_solid_fill(&black));
        pixman_image_composite32(PIXMAN_OP_OVER, room.image, alphaMask.image, dest.image, 0, 0, 0, 0, dx, dy,
                                 w, h);
        added &= 0xffffffu;
    }
    auto c16 = [&](int shift) { return uint16_t(((added >> shift) & 255) * 257); };
    pixman_color_t colour{c16(16), c16(8), c16(0), c16(24)};
    Pixman solid(pixman_image_create_solid_fill(&colour));
    pixman_image_composite32(PIXMAN_OP_ADD, solid.image, mask.image, dest.image, 0, 0, 0, 0, dx, dy, w, h);
}

TEST(TintedStamp, OnePassGivesThePixelsOfPixmansTwoPasses) {
    struct Place {
        const char* name;
        int w, h, dx, dy;
    };
    const Place places[] = {
        {"one pixel inside", 1, 1, 7, 5},
        {"three wide, inside", 3, 5, 20, 9},
        {"four wide, inside", 4, 4, 0, 0},
        {"odd sizes, inside", 17, 13, 9, 4},
        {"over the left edge", 9, 7, -5, 8},
        {"over the right edge", 11, 6, 40, 3},
        {"over the top edge", 12, 10, 14, -6},
        {"over the bottom edge", 13, 9, 2, 19},
        {"over a corner", 18, 14, 33, -8},
        {"larger than the band", 64, 40, -9, -7},
        {"just off the right", 6, 6, kBandWidth, 4},
        {"just off the top", 6, 6, 4, -6},
    };
    const uint32_t colors[] = {
        0xffff0000u,  // opaque red
        0xff2a7fe0u,  // opaque, every channel apart
        0x80602010u,  // half see-through
        0x01010000u,  // nearly clear
        0x00000000u,  // clear
        0xfefdfcfbu,  // nearly white
        0x40000040u,  // faint blue
        0xffffffffu,  // white: the picture as it is
        0x80808080u,  // white at half
    };
    uint32_t seed = 1;
    for (const Place& pl : places)
        for (uint32_t color : colors)
            for (bool additive : {false, true}) {
                SCOPED_TRACE(::testing::Message() << pl.name << ", colour " << std::hex << color
                                                  << (additive ? ", additive" : ", over"));
                std::vector<uint32_t> stamp = pixels(pl.w * pl.h, ++seed);
                std::vector<uint32_t> expected = pixels(kBandWidth * kBandRows, ++seed), band = expected;
                twoPasses(expected, stamp, pl.w, pl.h, pl.dx, pl.dy, color, additive);
                stampTinted({band.data(), kBandWidth, kBandRows, kBandWidth}, stamp.data(), pl.w, pl.h, pl.w,
                            pl.dx, pl.dy, color, additive);
                int wrong = 0;
                for (size_t i = 0; i < band.size(); ++i)
                    if (band[i] != expected[i] && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << i % kBandWidth << "," << i / kBandWidth << ": "
                                      << std::hex << band[i] << " instead of " << expected[i];
                EXPECT_EQ(wrong, 0);
            }
}

}  // namespace
