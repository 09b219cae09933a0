// Large particles of a soft or magnified picture are drawn at a lower resolution and scaled up, and large
// coloured pictures in a colour by our own kernel. Drawn with a clip over the whole screen, the same
// particles go Cairo's full-resolution way: the two must look the same (small differences only, no seams
// at the bands' edges), in both blends, in many hues or in one (then drawn in any order) among small
// stamped ones, and a sharp picture shown at its own size must not be blurred at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/render/Rasterizer.h"

using namespace qelt;

namespace {

constexpr int kWidth = 360, kHeight = 640;

// A white puff fading from the middle out to nothing at its edges, with a smaller one on it: soft.
std::shared_ptr<Texture> puff() {
    auto t = Texture::create(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float d = std::hypot(x - 63.5f, y - 63.5f) / 62.0f, d2 = std::hypot(x - 80.0f, y - 74.0f) / 30.0f;
            float a = 0.6f * std::pow(std::max(0.0f, 1 - d * d), 2.0f) +
                      0.3f * std::pow(std::max(0.0f, 1 - d2 * d2), 2.0f);
            auto v = uint32_t(std::lround(a * 255));
            t->argb()[y * 128 + x] = v << 24 | v << 16 | v << 8 | v;
        }
    t->markChanged();
    return t;
}

// An orange flame-like blob of its own colours, clear along its edges: drawn in a colour at full
// resolution by our own kernel.
std::shared_ptr<Texture> colouredBlob() {
    auto t = Texture::create(48, 72);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 48; ++x) {
            float d = std::hypot((x - 23.5f) / 21.0f, (y - 40.0f) / 30.0f);
            float a = std::max(0.0f, 1 - d);
            auto A = uint32_t(std::lround(a * 255)), G = uint32_t(std::lround(a * a * 200));
            t->argb()[y * 48 + x] = A << 24 | A << 16 | G << 8 | uint32_t(std::lround(a * a * a * 60));
        }
    t->markChanged();
    return t;
}

// Coloured squares with hard edges: sharp.
std::shared_ptr<Texture> checker() {
    auto t = Texture::create(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            t->argb()[y * 32 + x] = ((x / 8 + y / 8) % 2) ? 0xffff8020u : 0xff2040c0u;
    t->markChanged();
    return t;
}

// Particles of every hue, or of one (smoke of one colour, fading in and out).
std::vector<Particle> field(float smallest, float largest, int count, bool oneHue = false) {
    std::vector<Particle> parts;
    for (int i = 0; i < count; ++i) {
        float u = float(i) / float(count);
        parts.push_back({{std::fmod(i * 73.0f, float(kWidth)), std::fmod(i * 151.0f + 40, float(kHeight)), 0},
                         smallest + (largest - smallest) * std::fmod(u * 7.3f, 1.0f),
                         Color::fromHsv(oneHue ? 0.08f : u, 0.6f, 1, 0.35f + 0.4f * u),
                         float(i * 37)});
    }
    return parts;
}

// The first row of each band the last drawing used.
std::vector<int> gBandRows;

RenderTarget draw(const std::vector<Particle>& parts, const std::shared_ptr<Texture>& tex, BlendMode blend,
                  bool fullResolution, int threads = 2) {
    DisplayList list;
    if (fullResolution) list.setClip(Quad::screen({-10, -10, kWidth + 20.0f, kHeight + 20.0f}));
    list.addParticles(DrawSpace::Screen, parts, tex, {}, blend);
    RenderTarget target(kWidth, kHeight);
    Rasterizer r(threads);
    r.renderScreen(list, target, Color{0.1f, 0.05f, 0.2f, 1});
    gBandRows = r.lastBandRows();
    return target;
}

struct Difference {
    double mean = 0;
    int worst = 0;
    double bandEdges = 0;  // the mean over the rows at the edges of `a`'s bands: a seam shows here
};

Difference compare(const RenderTarget& a, const RenderTarget& b,
                   const std::vector<int>& bandRows = gBandRows) {
    Difference d;
    int edgeRows = 0;
    for (int y = 0; y < kHeight; ++y) {
        double row = 0;
        for (int x = 0; x < kWidth; ++x) {
            uint32_t p = a.pixels()[y * kWidth + x], q = b.pixels()[y * kWidth + x];
            for (int shift = 0; shift < 24; shift += 8) {
                int v = std::abs(int((p >> shift) & 255) - int((q >> shift) & 255));
                d.worst = std::max(d.worst, v);
                row += v;
            }
        }
        d.mean += row;
        bool edge = std::find(bandRows.begin(), bandRows.end(), y) != bandRows.end() ||
                    std::find(bandRows.begin(), bandRows.end(), y + 1) != bandRows.end() || y == kHeight - 1;
        if (edge) d.bandEdges += row, ++edgeRows;
    }
    d.mean /= double(kWidth) * kHeight * 3;
    d.bandEdges /= double(kWidth) * std::max(1, edgeRows) * 3;
    return d;
}

TEST(ParticleLayer, LargeSoftOrMagnifiedParticlesLookAsAtFullResolution) {
    struct Case {
        const char* name;
        std::shared_ptr<Texture> texture;
        float smallest, largest;
        BlendMode blend;
        bool oneHue = false;
    };
    const Case cases[] = {
        {"soft puffs", puff(), 70, 300, BlendMode::Alpha},
        {"soft puffs of one colour", puff(), 30, 300, BlendMode::Alpha, true},
        {"soft puffs added", puff(), 30, 300, BlendMode::Additive},
        {"sharp squares magnified", checker(), 130, 260, BlendMode::Alpha},
        {"coloured blobs in colours", colouredBlob(), 70, 200, BlendMode::Alpha},
        {"coloured blobs in colours added", colouredBlob(), 70, 200, BlendMode::Additive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = field(c.smallest, c.largest, 120, c.oneHue);
        RenderTarget layered = draw(parts, c.texture, c.blend, false);
        const std::vector<int> bands = gBandRows;
        Difference d = compare(layered, draw(parts, c.texture, c.blend, true), bands);
        // Rounding in 8 bits over many overlapping see-through particles; a seam would at least double it.
        EXPECT_LT(d.mean, 1.5);
        EXPECT_LT(d.bandEdges, 2 * d.mean + 0.2);
        EXPECT_LE(d.worst, 40);
        EXPECT_EQ(compare(layered, draw(parts, c.texture, c.blend, false)).worst, 0) << "the same every time";
    }
}

TEST(ParticleLayer, CrowdedRowsGetThinnerBandsWhateverTheThreadCount) {
    // A crowd of particles over rows 200-260 (small stamps and large layered puffs, in many hues over each
    // other, so the order of drawing counts), a few elsewhere.
    std::vector<Particle> parts = field(20, 60, 30);
    for (int i = 0; i < 500; ++i) {
        float u = float(i) / 500;
        parts.push_back({{std::fmod(i * 37.0f, float(kWidth)), 200 + std::fmod(i * 13.0f, 60.0f), 0},
                         i % 5 ? 24 + 30 * u : 90 + 60 * u,
                         Color::fromHsv(u, 0.7f, 1, 0.5f),
                         float(i * 11)});
    }
    struct Case {
        const char* name;
        BlendMode blend;
    } cases[] = {{"over", BlendMode::Alpha}, {"added", BlendMode::Additive}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTarget one = draw(parts, puff(), c.blend, false, 1);
        const std::vector<int> bands = gBandRows;
        // Screen y = 200 to 260 are target rows 380 to 440: the blocks from 320 and 384 are cut, and only
        // they; under the rows a band draws, each block of 64 rows is whole, halved or quartered.
        EXPECT_NE(std::find(bands.begin(), bands.end(), 400), bands.end());
        EXPECT_NE(std::find(bands.begin(), bands.end(), 416), bands.end());
        for (int row : bands) {
            EXPECT_EQ(row % 16, 0);
            if (row < 320 || row >= 512) EXPECT_EQ(row % Rasterizer::kBandRows, 0) << row;
        }
        for (int threads : {2, 3, 0}) {
            SCOPED_TRACE(threads);
            RenderTarget many = draw(parts, puff(), c.blend, false, threads);
            EXPECT_EQ(gBandRows, bands);
            EXPECT_EQ(compare(one, many).worst, 0);
        }
        // Without a crowd, every band is a whole block.
        draw(field(20, 60, 30), puff(), c.blend, false, 1);
        for (int row : gBandRows) EXPECT_EQ(row % Rasterizer::kBandRows, 0) << row;
    }
}

TEST(ParticleLayer, SharpPictureNotMagnifiedIsDrawnAtFullResolution) {
    auto fine = Texture::create(96, 96);  // squares of 3 pixels, drawn at 70: below one pixel each
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            fine->argb()[y * 96 + x] = ((x / 3 + y / 3) % 2) ? 0xffffffffu : 0xff000000u;
    fine->markChanged();
    auto parts = field(70, 70, 60);
    EXPECT_EQ(
        compare(draw(parts, fine, BlendMode::Alpha, false), draw(parts, fine, BlendMode::Alpha, true)).worst,
        0);
}

}  // namespace
