// A particle picture in a colour is composited in one pass of our own. At whole pixels (a stamp) it must
// give the very pixels of the two pixman passes it stands for (over: black at the colour's alpha through
// the picture's alpha, then the colour's channels added through the picture's channels; additive: the
// colour added through the picture's channels), for any colour, any size and wherever the stamp meets the
// band's edges. Turned and scaled (a large soft particle), it must give what pixman's bilinear transform
// gives, within its rounding, in both of the ways particles use it: a white picture in a colour, a
// coloured picture at an alpha.
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/render/raster/TintedPicture.h"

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

TEST(TintedPicture, AtWholePixelsItGivesThePixelsOfPixmansTwoPasses) {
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
                const std::vector<uint32_t> behind = pixels(kBandWidth * kBandRows, ++seed);
                std::vector<uint32_t> expected = behind, band = behind;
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

// The picture as pixman draws it through `toPicture` into the box of `band`, with `color` (white
// pictures: the colour through the picture's alpha; else the picture at the colour's alpha).
void pixmanTransformed(std::vector<uint32_t>& band, std::vector<uint32_t>& picture, int w, int h,
                       const Affine& m, int x0, int y0, int x1, int y1, uint32_t color, bool white,
                       bool additive) {
    Pixman dest(
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kBandWidth, kBandRows, band.data(), kBandWidth * 4));
    Pixman pic(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, picture.data(), w * 4));
    pixman_transform_t t = {
        {{pixman_double_to_fixed(m.xx), pixman_double_to_fixed(m.xy), pixman_double_to_fixed(m.x0)},
         {pixman_double_to_fixed(m.yx), pixman_double_to_fixed(m.yy), pixman_double_to_fixed(m.y0)},
         {0, 0, pixman_fixed_1}}};
    pixman_image_set_transform(pic.image, &t);
    pixman_image_set_filter(pic.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(kBandWidth, x1), y1 = std::min(kBandRows, y1);
    if (x1 <= x0 || y1 <= y0) return;
    pixman_op_t op = additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    auto c16 = [&](int shift) { return uint16_t(((color >> shift) & 255) * 257); };
    pixman_color_t colour{c16(16), c16(8), c16(0), c16(24)};
    Pixman solid(pixman_image_create_solid_fill(&colour));
    if (white)
        pixman_image_composite32(op, solid.image, pic.image, dest.image, 0, 0, x0, y0, x0, y0, x1 - x0,
                                 y1 - y0);
    else
        pixman_image_composite32(op, pic.image, solid.image, dest.image, x0, y0, 0, 0, x0, y0, x1 - x0,
                                 y1 - y0);
}

TEST(TintedPicture, TurnedAndScaledItIsWhatPixmansBilinearTransformGives) {
    // A picture of 20 x 14 pixels placed by its centre at (cx, cy), turned and scaled.
    struct Place {
        const char* name;
        double cx, cy, degrees, scaleX, scaleY;
    };
    const Place places[] = {
        {"unturned, between pixels", 20.3, 11.6, 0, 1, 1},
        {"magnified and turned", 22.5, 12.25, 30, 1.7, 1.7},
        {"shrunk and turned past half a turn", 18.1, 9.9, 200, 0.45, 0.45},
        {"stretched one way", 25.75, 10.4, -12, 2.2, 0.8},
        {"a quarter turn", 21, 12, 90, 1.3, 1.3},
        {"over the left and top edges", 3.4, 2.2, 47, 1.5, 1.5},
        {"over the right and bottom edges", 41.2, 20.7, -75, 1.4, 1.1},
    };
    const int w = 20, h = 14;
    struct Use {
        const char* name;
        bool white;
        uint32_t color;
    };
    const Use uses[] = {
        {"white picture in orange", true, 0xb0b06a23u},
        {"white picture in opaque green", true, 0xff138808u},
        {"coloured picture at an alpha", false, 0x90909090u},
        {"coloured picture as it is", false, 0xffffffffu},
    };
    uint32_t seed = 100;
    for (const Place& pl : places)
        for (const Use& use : uses)
            for (bool additive : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << pl.name << ", " << use.name << (additive ? ", additive" : ", over"));
                std::vector<uint32_t> picture = pixels(w * h, ++seed);
                if (use.white)
                    for (uint32_t& p : picture) p = (p >> 24) * 0x01010101u;
                std::vector<uint32_t> bordered(size_t(w + 2) * (h + 2), 0u);
                for (int y = 0; y < h; ++y)
                    std::copy_n(picture.begin() + y * w, w, bordered.begin() + (y + 1) * (w + 2) + 1);
                // Picture to band: centre, turn, scale, the picture's centre at the origin; then inverted.
                double a = pl.degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
                double xx = c * pl.scaleX, xy = s * pl.scaleY, yx = -s * pl.scaleX, yy = c * pl.scaleY;
                double det = xx * yy - xy * yx;
                Affine inv{yy / det, -yx / det, -xy / det, xx / det, 0, 0};
                double px = pl.cx, py = pl.cy;
                inv.x0 = w * 0.5 - (inv.xx * px + inv.xy * py);
                inv.y0 = h * 0.5 - (inv.yx * px + inv.yy * py);
                double reach = 0.75 * std::max(w * pl.scaleX, h * pl.scaleY) + 2;
                int x0 = int(std::floor(px - reach)), y0 = int(std::floor(py - reach));
                int x1 = int(std::ceil(px + reach)), y1 = int(std::ceil(py + reach));
                const std::vector<uint32_t> behind = pixels(kBandWidth * kBandRows, ++seed);
                std::vector<uint32_t> expected = behind, band = behind;
                pixmanTransformed(expected, picture, w, h, inv, x0, y0, x1, y1, use.color, use.white,
                                  additive);
                drawTransformed({band.data(), kBandWidth, kBandRows, kBandWidth}, x0, y0, x1, y1,
                                {bordered.data(), w, h, w + 2}, inv, use.color, additive);
                int worst = 0, changed = 0;
                for (size_t i = 0; i < band.size(); ++i) {
                    for (int shift = 0; shift < 32; shift += 8)
                        worst = std::max(worst, std::abs(int((band[i] >> shift) & 255) -
                                                         int((expected[i] >> shift) & 255)));
                    changed += expected[i] != behind[i];
                }
                EXPECT_LE(worst, 2) << "pixman places its samples in 16.16 fixed point, each on its own";
                EXPECT_GT(changed, 20) << "the picture is drawn";
            }
}

}  // namespace

// A box of the band multiplied by a colour in place (what Cairo drew of a coloured picture, before it is
// composited): the same pixels through the colour as pixman's component-alpha mask, for boxes inside, across
// and beyond the band's edges, narrower and wider than four pixels.
TEST(TintedPicture, ABoxTintedInPlaceIsPixmansMultiplyByTheColour) {
    const uint32_t colours[] = {0x00000000u, 0xffffffffu, 0x80808080u, 0xff2080e0u, 0x7f3f1f0fu, 0x01010101u};
    struct Box {
        int x0, y0, x1, y1;
    } boxes[] = {{0, 0, kBandWidth, kBandRows},
                 {3, 2, 6, 9},
                 {5, 4, 30, 20},
                 {-4, -3, 9, 5},
                 {40, 18, 60, 40},
                 {11, 7, 11, 15}};
    for (uint32_t colour : colours)
        for (const Box& b : boxes) {
            SCOPED_TRACE(testing::Message() << std::hex << colour << std::dec << " box " << b.x0 << ","
                                            << b.y0 << " - " << b.x1 << "," << b.y1);
            std::vector<uint32_t> ours = pixels(kBandWidth * kBandRows, colour ^ uint32_t(b.x0 * 31 + b.y1));
            std::vector<uint32_t> before = ours, want = ours;
            tintInPlace({ours.data(), kBandWidth, kBandRows, kBandWidth}, b.x0, b.y0, b.x1, b.y1, colour);
            Pixman dest(pixman_image_create_bits(PIXMAN_a8r8g8b8, kBandWidth, kBandRows, want.data(),
                                                 kBandWidth * 4));
            auto c16 = [&](int shift) { return uint16_t(((colour >> shift) & 255) * 257); };
            pixman_color_t c{c16(16), c16(8), c16(0), c16(24)};
            Pixman solid(pixman_image_create_solid_fill(&c));
            pixman_image_set_component_alpha(solid.image, 1);
            Pixman source(pixman_image_create_bits(PIXMAN_a8r8g8b8, kBandWidth, kBandRows, before.data(),
                                                   kBandWidth * 4));
            const int x0 = std::max(0, b.x0), y0 = std::max(0, b.y0);
            const int x1 = std::min(kBandWidth, b.x1), y1 = std::min(kBandRows, b.y1);
            if (x1 > x0 && y1 > y0)
                pixman_image_composite32(PIXMAN_OP_SRC, source.image, solid.image, dest.image, x0, y0, 0, 0,
                                         x0, y0, x1 - x0, y1 - y0);
            EXPECT_EQ(ours, want);
        }
}
