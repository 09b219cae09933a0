// The picture loader: EXIF orientation, the loader's flags, mipmaps, and the grey conversion's values.
#include <sys/stat.h>

#include <filesystem>

#include "PhotoSupport.h"
#include "platform/engine/Log.h"
#include "platform/gallery/GalleryPicker.h"
#include "platform/render/Texture.h"

namespace qelt::test {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    fs::path dir = fs::path(QELT_TEST_TMP) / ("picture-load-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// A 64 x 32 JPEG: left half red, right half blue.
fs::path redBlue() {
    fs::path p = scratch("redblue.jpg");
    if (!fs::exists(p)) makePicture(p, "color=red:size=32x32,pad=64:32:0:0:blue");
    return p;
}

bool reddish(Color32 c) {
    return c.r > 180 && c.b < 80;
}
bool bluish(Color32 c) {
    return c.b > 180 && c.r < 80;
}

TEST(PictureLoad, ExifOrientationStandsThePhotoUpright) {
    // Where the stored left (red) half ends up once upright, per orientation.
    struct Case {
        int orientation;
        int width, height;
        int redX, redY;  // a pixel that must be red (x from the left, y from the bottom)
    };
    const Case cases[] = {
        {1, 64, 32, 8, 16},   // as stored
        {2, 64, 32, 56, 16},  // mirrored: red on the right
        {3, 64, 32, 56, 16},  // half turn
        {6, 32, 64, 16, 56},  // quarter turn: the left half goes to the top
        {8, 32, 64, 16, 8},   // the other quarter turn: to the bottom
    };
    for (const Case& c : cases) {
        fs::path p = scratch("oriented" + std::to_string(c.orientation) + ".jpg");
        writeWithOrientation(redBlue(), p, c.orientation);
        auto t = Texture::fromFile(p.string());
        ASSERT_TRUE(t) << c.orientation;
        EXPECT_EQ(t->width(), c.width) << c.orientation;
        EXPECT_EQ(t->height(), c.height) << c.orientation;
        EXPECT_TRUE(reddish(t->getPixel(c.redX, c.redY))) << "orientation " << c.orientation;
        EXPECT_TRUE(bluish(t->getPixel(c.width - 1 - c.redX, c.height - 1 - c.redY))) << c.orientation;
    }
}

TEST(PictureLoad, LoaderSetsItsFlagsAndKeepsFullSize) {
    Log::clear();
    fs::path p = scratch("big.png");
    makePicture(p, "testsrc2=size=3000x2000");
    auto t = GalleryPicker::LoadImageAtPath(p.string(), -1, true, true, false);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 3000) << "no downscaling of the app's own";
    EXPECT_EQ(t->height(), 2000);
    EXPECT_FALSE(t->readable);
    EXPECT_FALSE(t->linear);
    EXPECT_THROW(t->getPixels32(), std::runtime_error) << "a texture not kept readable refuses pixel reads";
    ASSERT_TRUE(t->mipmapsCurrent());
    EXPECT_EQ(t->mipmapCount(), 11) << "3000 x 2000 halves down to 1 x 1 in 11 steps";
    EXPECT_EQ(t->mipmap(1)->width(), 1500);
    EXPECT_EQ(t->mipmap(11)->width(), 1);

    auto small = GalleryPicker::LoadImageAtPath(p.string(), 1024, false, false, true);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 750) << "halved until the longer side fits";
    EXPECT_TRUE(small->readable);
    EXPECT_TRUE(small->linear);
    EXPECT_FALSE(small->hasMipmaps());
}

TEST(PictureLoad, UnreadableFilesGiveNoTextureAndSayWhy) {
    fs::path text = scratch("notes.png");
    std::ofstream(text) << "not a picture";
    struct Case {
        std::string path;
        std::string logged;
    };
    fs::create_directories(scratch("folder.jpg"));
    ::mkfifo(scratch("pipe.jpg").c_str(), 0644);
    for (const Case& c :
         {Case{text.string(), "not a PNG or JPEG image"},
          Case{scratch("missing.jpg").string(), "cannot load picture: no such file: "},
          Case{scratch("folder.jpg").string(), "cannot load picture: a folder, not a file"},
          Case{scratch("pipe.jpg").string(), "cannot load picture: a named pipe (fifo), not a file"},
          Case{"/dev/zero", "cannot load picture: a device, not a file: /dev/zero"}}) {
        Log::clear();
        EXPECT_FALSE(GalleryPicker::LoadImageAtPath(c.path)) << c.path;
        bool said = false;
        for (auto& line : Log::texts()) said |= line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(said) << c.logged;
    }
}

// A JPEG cut short still loads what it has; libjpeg's warning lands in the log, not on the terminal.
TEST(PictureLoad, ATruncatedJpegLoadsAndItsWarningGoesToTheLog) {
    fs::path whole = scratch("whole.jpg"), cut = scratch("cut.jpg");
    makePicture(whole, "testsrc=size=320x240");
    fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    Log::clear();
    auto t = GalleryPicker::LoadImageAtPath(cut.string());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 320);
    bool logged = false;
    for (auto& line : Log::lines())
        logged |= line.level == LogLevel::Debug && line.text == "libjpeg: Premature end of JPEG file";
    EXPECT_TRUE(logged);
}

TEST(PictureLoad, ReloadingBytesRebuildsTheMipmaps) {
    fs::path a = scratch("a.png"), b = scratch("b.png");
    makePicture(a, "color=red:size=64x64");
    makePicture(b, "color=blue:size=128x32");
    auto t = GalleryPicker::LoadImageAtPath(a.string());
    ASSERT_TRUE(t && t->loadFile(b.string()));
    ASSERT_TRUE(t->mipmapsCurrent());
    EXPECT_EQ(t->mipmap(1)->width(), 64);
    EXPECT_EQ(t->mipmap(1)->height(), 16);
    EXPECT_TRUE(t->readable) << "a byte load makes the texture readable, as a fresh one";
    t->setPixels32(t->getPixels32());
    EXPECT_FALSE(t->mipmapsCurrent()) << "a pixel write leaves the chain stale until it is rebuilt";

    // The same bytes again after a pixel write: decoded afresh, the write is gone.
    t->fill({0, 255, 0, 255});
    ASSERT_TRUE(t->loadFile(b.string()));
    EXPECT_TRUE(bluish(t->getPixel(3, 3)));
    EXPECT_TRUE(t->mipmapsCurrent());
    // And once more untouched (the gallery pick's second load): still the picture, still mipmapped.
    ASSERT_TRUE(t->loadFile(b.string()));
    EXPECT_TRUE(bluish(t->getPixel(3, 3)));
    EXPECT_EQ(t->width(), 128);
    EXPECT_TRUE(t->mipmapsCurrent());
}

}  // namespace
}  // namespace qelt::test
