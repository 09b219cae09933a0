/*
 * Sends pictures through encoding and decoding and compares what comes back within a tolerance:
 * PNGs from Texture itself, JPEGs from encodeJpeg, and damaged bytes that must be refused. Two row
 * orders meet here: setPixels32, getPixels32 and getPixel count rows from the bottom, while argb()
 * and the encoded files start at the top. Refusals are checked through the Log text and through
 * version(), which must not move. Material is tested for sharing and copying, and CameraView
 * against a projection worked out by hand and its own inverse.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <spng.h>
#include <zlib.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "PhotoSupport.h"
#include "platform/engine/Log.h"
#include "platform/render/CameraView.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

using namespace qelt;

namespace {

// `pixels` top down, `components` a pixel in `space`; `adobe` writes Adobe's marker (libjpeg's default
// for CMYK, whose inks it then reads as stored inverted).
std::vector<uint8_t> encodeJpeg(int w, int h, const std::vector<uint8_t>& pixels, int components = 3,
                                J_COLOR_SPACE space = JCS_RGB, bool adobe = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The standard handler ends the process on a libjpeg error, so no call below needs its result
    // checked.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    // Given a null buffer, libjpeg allocates one itself. buf and len are final only after
    // jpeg_finish_compress, and jpeg_destroy_compress does not release the buffer, hence the copy
    // and the free at the end.
    jpeg_mem_dest(&c, &buf, &len);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    // Must follow jpeg_set_defaults, which reads in_color_space and turns the marker on for CMYK,
    // overwriting a value set earlier.
    if (space == JCS_CMYK) c.write_Adobe_marker = adobe;
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // libjpeg advances next_scanline itself as rows are written. With 32 RGB pixels a row,
        // scanline 2 starts at byte 2 * 32 * 3 = 192.
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + c.next_scanline * w * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buf, buf + len);
    free(buf);
    return out;
}

void expectNear(Color32 a, Color32 b, int tol) {
    EXPECT_NEAR(a.r, b.r, tol);
    EXPECT_NEAR(a.g, b.g, tol);
    EXPECT_NEAR(a.b, b.b, tol);
    EXPECT_NEAR(a.a, b.a, tol);
}

}  // namespace

TEST(Texture, PngRoundTripKeepsSizeAndStraightAlphaPixels) {
    auto t = Texture::create(3, 2);
    std::vector<Color32> px = {{255, 0, 0, 255}, {0, 255, 0, 255},    {0, 0, 255, 255},
                               {10, 20, 30, 0},  {200, 100, 50, 128}, {255, 255, 255, 64}};
    ASSERT_TRUE(t->setPixels32(px));
    auto png = t->encodeToPng();
    ASSERT_GT(png.size(), 8u);
    // Starts at another size, so the checks below show that loading replaces the texture's
    // dimensions.
    auto back = Texture::create(100, 100);
    ASSERT_TRUE(back->loadImage(png));
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    auto got = back->getPixels32();
    for (size_t i = 0; i < px.size(); ++i) {
        // Premultiplying by zero alpha wipes out the colour, so {10, 20, 30, 0} can only be
        // expected to return its alpha.
        if (px[i].a == 0) {
            EXPECT_EQ(got[i].a, 0);
            continue;
        }
        // At alpha 64 a premultiplied channel has only 65 levels, so a straight value comes back
        // in steps of about 4.
        expectNear(got[i], px[i], 4);
    }
}

TEST(Texture, Pixels32RowZeroIsTheBottomRow) {
    auto t = Texture::create(2, 2);
    Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    ASSERT_TRUE(t->setPixels32(std::vector<Color32>{red, red, blue, blue}));
    EXPECT_EQ(t->getPixel(0, 0), red);
    EXPECT_EQ(t->getPixel(1, 1), blue);
    // The PNG's first (top) row is the last row of the bottom-up array.
    auto png = t->encodeToPng();
    // Decoded with libspng directly, so a flip made by both the encoder and Texture's own loader
    // could not cancel out unseen. The context reads from png without copying it, so png must
    // outlive the decode.
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    std::vector<uint8_t> rgba(16);
    ASSERT_EQ(spng_decode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0), 0);
    spng_ctx_free(ctx);
    // Four bytes a pixel and two pixels a row: byte 2 is the blue of the first pixel, byte 8 the
    // red of the first pixel in the second row.
    EXPECT_EQ(rgba[2], 255);  // top-left blue
    EXPECT_EQ(rgba[8], 255);  // bottom-left red
    // Internally rows are top-down, premultiplied ARGB.
    EXPECT_EQ(t->argb()[0], 0xff0000ffu);
}

// A picture in each colour space JPEGs are made in: RGB (cameras), grey, and CMYK (print work), with
// and without Adobe's marker.
TEST(Texture, JpegDecodesWithItsOwnSizeTopRowUp) {
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        bool adobe;
        std::vector<uint8_t> top, bottom;  // a pixel as stored
        Color32 topSeen, bottomSeen;
    };
    // Adobe's values are 255 minus the ink, so {255, 0, 0, 255} is the same red as {0, 255, 255,
    // 0} in the row before. A stored black of 127 is ink 128, and both files should show grey 255
    // - 128 = 127.
    const Case cases[] = {
        {"RGB", JCS_RGB, false, {230, 20, 20}, {10, 200, 20}, {230, 20, 20, 255}, {10, 200, 20, 255}},
        {"grey", JCS_GRAYSCALE, false, {200}, {40}, {200, 200, 200, 255}, {40, 40, 40, 255}},
        // Red: no cyan, full magenta and yellow, no black; grey: only half the black.
        {"CMYK", JCS_CMYK, false, {0, 255, 255, 0}, {0, 0, 0, 128}, {255, 0, 0, 255}, {127, 127, 127, 255}},
        {"Adobe's inverted CMYK",
         JCS_CMYK,
         true,
         {255, 0, 0, 255},
         {255, 255, 255, 127},
         {255, 0, 0, 255},
         {127, 127, 127, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 32, h = 16, n = int(c.top.size());
        std::vector<uint8_t> px(size_t(w) * h * n);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memcpy(&px[size_t(y * w + x) * n], (y < h / 2 ? c.top : c.bottom).data(), size_t(n));
        auto t = Texture::create(100, 100);
        ASSERT_TRUE(t->loadImage(encodeJpeg(w, h, px, n, c.space, c.adobe)));
        EXPECT_EQ(t->width(), w);
        EXPECT_EQ(t->height(), h);
        // Row h - 3 = 13 from the bottom is row 2 from the top. Both samples lie well away from
        // the colour change at row 8, where JPEG compression can blend the halves.
        expectNear(t->getPixel(4, h - 3), c.topSeen, 24);  // top of the picture
        expectNear(t->getPixel(4, 2), c.bottomSeen, 24);   // bottom
    }
}

TEST(Texture, PictureOverThePixelLimitIsRefusedAndTextureUnchanged) {
    // A real 1x1 PNG with its header claiming 9000 x 9000: only the header is read before refusing.
    auto small = Texture::create(1, 1);
    // The PNG header chunk's type starts at byte 12, its width at 16, its height at 20 and its
    // checksum at 29. The checksum covers the 17 bytes from 12, so it is written last; a stale one
    // could get the file refused as damaged instead of as too large.
    auto png = small->encodeToPng();
    auto put32 = [&](size_t at, uint32_t v) {
        // PNG numbers are big-endian: 9000 is 0x2328, written as 00 00 23 28.
        for (int i = 0; i < 4; ++i) png[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put32(16, 9000);
    put32(20, 9000);
    put32(29, uint32_t(crc32(0, png.data() + 12, 17)));

    auto t = Texture::create(5, 7);
    uint64_t version = t->version();
    Log::clear();
    EXPECT_FALSE(t->loadImage(png));
    EXPECT_TRUE(Log::contains("cannot load picture: 9000 x 9000 is over the 64-megapixel limit"));
    EXPECT_EQ(t->width(), 5);
    EXPECT_EQ(t->height(), 7);
    EXPECT_EQ(t->version(), version);
}

TEST(Texture, BadBytesAndMissingFilesAreLoggedAndChangeNothing) {
    auto t = Texture::create(4, 4);
    uint64_t version = t->version();
    Log::clear();
    std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(t->loadImage(junk));
    EXPECT_TRUE(Log::contains("not a PNG or JPEG image"));
    EXPECT_FALSE(t->loadFile("/nonexistent/photo.jpg"));
    EXPECT_TRUE(Log::contains("cannot load picture: no such file: /nonexistent/photo.jpg"));
    EXPECT_EQ(t->version(), version);
    // A 4 x 4 texture needs 16 pixels; an array of the wrong length is refused whole.
    EXPECT_FALSE(t->setPixels32(std::vector<Color32>(3)));
    EXPECT_EQ(t->version(), version);
}

TEST(Material, SharedPerNameAndCopiesAreOwned) {
    auto a = Material::shared("TestGlow");
    auto b = Material::shared("TestGlow");
    EXPECT_EQ(a, b);
    a->setColor("_TintColor", {1, 0, 0, 0.5f});
    EXPECT_EQ(b->getColor("_TintColor"), (Color{1, 0, 0, 0.5f}));
    auto own = a->copy();
    own->setColor("_TintColor", {0, 1, 0, 1});
    EXPECT_EQ(a->getColor("_TintColor"), (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(own->getColor("_Color"), Color::white());
    // An unknown name reads as white too, so getColor cannot tell a missing colour from a white
    // one.
    EXPECT_EQ(own->getColor("_Missing"), Color::white());
}

TEST(CameraView, WorldToScreenMatchesThePerspectiveAndInverts) {
    CameraView cam;
    cam.position = {0, 1, -10};
    cam.fieldOfView = 60;
    cam.pixelWidth = 720;
    cam.pixelHeight = 1280;
    // Focal length in pixels: half the height over the tangent of half the vertical field of view,
    // about 1108.5. The origin lies 10 ahead of the camera and 1 below it, so it lands f / 10,
    // about 111 pixels, under the centre at y 640.
    float f = 640 / std::tan(30 * kDegToRad);
    Vec3 s = cam.worldToScreen({0, 0, 0});
    EXPECT_NEAR(s.x, 360, 1e-3);
    EXPECT_NEAR(s.y, 640 - f / 10, 1e-2);
    EXPECT_NEAR(s.z, 10, 1e-4);
    Vec3 right = cam.worldToScreen({1, 1, 0});
    EXPECT_NEAR(right.x, 360 + f / 10, 1e-2);
    // Same mapping as the projection matrix.
    float w;
    // project leaves the divide by w to the caller. After it, -1 to 1 spans the screen, so adding
    // 1 and scaling by half the width (360) or height (640) gives pixels.
    Vec3 clip = cam.viewProjection().project({1, 0, 0}, w);
    Vec3 p = cam.worldToScreen({1, 0, 0});
    EXPECT_NEAR((clip.x / w + 1) * 360, p.x, 1e-2);
    EXPECT_NEAR((clip.y / w + 1) * 640, p.y, 1e-2);
    // The z from worldToScreen is the depth, here 15, and screenToWorld needs it to pick one point
    // along the ray.
    Vec3 back = cam.screenToWorld(cam.worldToScreen({2, -3, 5}));
    EXPECT_NEAR(back.x, 2, 1e-3);
    EXPECT_NEAR(back.y, -3, 1e-3);
    EXPECT_NEAR(back.z, 5, 1e-3);
}

// A gallery thumbnail (reduced decode) against the whole picture decoded and halved down to the same
// size: same size, same look, whatever the file (odd sizes, CMYK, EXIF-turned, PNG alpha).
TEST(Texture, PreviewLooksLikeTheWholePictureScaledDown) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::path(QELT_TEST_TMP) / ("texture-preview-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return dir / name;
    };
    // Ramps across and down, and a chequer of quarters, so a turned or mirrored preview differs.
    auto pattern = [](int w, int h, int components) {
        std::vector<uint8_t> px(size_t(w) * h * components);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(size_t(y) * w + x) * components];
                // The fourth value is the black ink, copied only for 4 components. The chequer
                // splits at half the width but a third of the height, so no turn or mirroring maps
                // it onto itself.
                const uint8_t v[4] = {uint8_t(x * 255 / w), uint8_t(y * 255 / h),
                                      uint8_t((x < w / 2) != (y < h / 3) ? 220 : 30), 40};
                std::memcpy(p, v, size_t(components));
            }
        return px;
    };
    const int w = 1001, h = 701;  // odd sides, where scaled decoding and halving could disagree
    const fs::path rgb = write("photo.jpg", encodeJpeg(w, h, pattern(w, h, 3)));
    const fs::path turned = dir / "turned.jpg";
    // Orientation 6 is shown turned a quarter, so this file's expected size has its sides swapped.
    qelt::test::writeWithOrientation(rgb, turned, 6);
    auto alpha = Texture::create(601, 401);
    std::vector<Color32> see(size_t(601) * 401);
    for (int y = 0; y < 401; ++y)
        for (int x = 0; x < 601; ++x)
            see[size_t(y) * 601 + x] = {uint8_t(x * 255 / 601), 90, uint8_t(y * 255 / 401),
                                        uint8_t(x < 300 ? 255 : y * 255 / 401)};
    ASSERT_TRUE(alpha->setPixels32(see));
    struct Case {
        fs::path file;
        int width, height;
    };
    // Sizes come from halving, rounded down, until both sides fit in 256: 1001 x 701 goes to 500 x
    // 350, then 250 x 175, and 601 x 401 goes to 300 x 200, then 150 x 100.
    for (const Case& c :
         {Case{rgb, 250, 175}, Case{turned, 175, 250},
          Case{write("print.jpg", encodeJpeg(w, h, pattern(w, h, 4), 4, JCS_CMYK)), 250, 175},
          Case{write("adobe.jpg", encodeJpeg(w, h, pattern(w, h, 4), 4, JCS_CMYK, true)), 250, 175},
          Case{write("alpha.png", alpha->encodeToPng()), 150, 100}}) {
        SCOPED_TRACE(c.file.filename().string());
        auto preview = Texture::previewFromFile(c.file.string(), 256);
        auto whole = Texture::fromFile(c.file.string());
        ASSERT_TRUE(preview && whole);
        whole = halvedToFit(whole, 256);
        ASSERT_EQ(preview->width(), c.width);
        ASSERT_EQ(preview->height(), c.height);
        ASSERT_EQ(whole->width(), c.width);
        ASSERT_EQ(whole->height(), c.height);
        // Premultiplied channels, so see-through pixels compare as what they show.
        double off = 0;
        const size_t n = size_t(c.width) * c.height;
        for (size_t i = 0; i < n; ++i)
            for (int shift = 0; shift < 32; shift += 8)
                off += std::abs(int((preview->argb()[i] >> shift) & 255) -
                                int((whole->argb()[i] >> shift) & 255));
        // An average lets a few pixels at hard edges differ more, while a turned picture or wrong
        // inks would push it far above 1.
        EXPECT_LT(off / (n * 4), 1.0) << "mean difference per channel";
    }
    // What cannot be read gives no preview, as it gives no picture.
    std::vector<uint8_t> brokenPng = alpha->encodeToPng();
    // The signature and header chunk take 33 bytes, so the size is still readable and the failure
    // has to come from the missing pixel data.
    brokenPng.resize(40);
    for (const fs::path& bad : {write("notes.jpg", {'h', 'i'}), write("broken.png", brokenPng)})
        EXPECT_FALSE(Texture::previewFromFile(bad.string(), 256)) << bad;
    fs::remove_all(dir);
}
