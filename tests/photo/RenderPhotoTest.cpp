// `qelt render --photo FILE --caption TEXT`: the photo picked through the gallery picker's loader,
// the caption typed into the popup, both in the video; a photo that cannot be read stops the export
// before anything starts.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "PhotoSupport.h"
#include "platform/render/Texture.h"
#include "support/FixtureFiles.h"
#include "support/QeltCommand.h"
#include "support/TestFolder.h"

namespace qelt::test {
namespace {

namespace fs = std::filesystem;

struct RenderRun : CommandResult {
    std::string err;
};

// `qelt render` with `args`, its standard error kept apart, in a file under `dir`; `prefix` goes in
// front as shell words.
RenderRun render(const std::string& args, const fs::path& dir, const std::string& prefix = {}) {
    const fs::path err = dir / "stderr.txt";
    RenderRun r{runShell(prefix + qeltCommand("render " + args) + " 2>'" + err.string() + "'"), {}};
    std::ifstream in(err);
    r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
}

class RenderPhoto : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = freshTestFolder("render-photo-");
        song = (dir / "tone.wav").string();
        ASSERT_TRUE(makeWithFfmpeg("-f lavfi -i sine=frequency=440:duration=2 -ac 2 -ar 48000", song));
    }
    // Frame at `seconds` of `video` as a texture.
    std::shared_ptr<Texture> frameOf(const std::string& video, const std::string& name, double seconds = 1) {
        const fs::path png = dir / name;
        EXPECT_TRUE(makeWithFfmpeg("-ss " + std::to_string(seconds) + " -i '" + video + "' -frames:v 1",
                                   png.string()));
        return Texture::fromFile(png.string());
    }
    fs::path dir;
    std::string song;
};

int difference(Color32 a, Color32 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST_F(RenderPhoto, UnreadablePhotoExitsThreeWithTheReasonBeforeAnythingStarts) {
    const fs::path notPicture = dir / "notes.jpg";
    std::ofstream(notPicture) << "not a picture";
    // The first 4 KB of a real PNG: its header, then the data breaks off.
    const fs::path whole = dir / "whole.png", cut = dir / "cut.png";
    makePicture(whole, "testsrc2=size=640x480");
    fs::copy_file(whole, cut);
    fs::resize_file(cut, 4096);
    struct Case {
        fs::path photo;
        std::string reason;
        std::string prefix;  // shell words in front of qelt
    };
    std::vector<Case> cases = {
        {dir / "missing.png", "cannot read photo: no such file: " + (dir / "missing.png").string(), ""},
        {notPicture, "cannot read photo: not a PNG or JPEG image: " + notPicture.string(), ""},
        {cut, "cannot read photo: broken PNG data", ""},
    };
    const fs::path locked = dir / "locked.png";
    fs::copy_file(whole, locked);
    if (lockAway(locked))
        cases.push_back(
            {locked, "cannot read photo: permission denied: " + locked.string(), withoutReadOverrideShell()});
    for (const Case& c : cases) {
        const fs::path storage = dir / "storage";
        // The music player effect (the editor's start-up one is drawn at random) leaves the photo clear.
        const RenderRun r = render("'" + song + "' --size 360 --effect Music --storage '" + storage.string() +
                                       "' --photo '" + c.photo.string() + "' --caption hello",
                                   dir, c.prefix);
        EXPECT_EQ(r.status, 3) << c.photo;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("recording ["), std::string::npos) << "no progress: nothing started";
        EXPECT_FALSE(fs::exists(storage)) << "the app never ran";
    }
}

// `photo` as ffmpeg scales it to the 360 x 640 frame's width, aspect kept, centred.
std::shared_ptr<Texture> scaledToFrame(const fs::path& photo, const fs::path& dir) {
    const fs::path scaled = dir / "scaled.png";
    EXPECT_TRUE(makeWithFfmpeg("-i '" + photo.string() + "' -vf scale=360:360:flags=area,pad=360:640:0:140",
                               scaled.string()));
    return Texture::fromFile(scaled.string());
}

// The frame's rows `top`..`bottom` (from the top, where no effect of this seed draws much) against
// the scaled photo: most pixels must be the photo's.
void expectShowsPhoto(const std::shared_ptr<Texture>& frame, const std::shared_ptr<Texture>& photo, int top,
                      int bottom) {
    ASSERT_TRUE(frame && photo);
    std::vector<int> diffs;
    for (int y = top; y < bottom; y += 2)
        for (int x = 20; x < 340; x += 2)
            diffs.push_back(difference(frame->getPixel(x, 639 - y), photo->getPixel(x, 639 - y)));
    std::nth_element(diffs.begin(), diffs.begin() + diffs.size() / 2, diffs.end());
    EXPECT_LT(diffs[diffs.size() / 2], 16)
        << "median difference from the photo, rows " << top << ".." << bottom;
    std::nth_element(diffs.begin(), diffs.begin() + diffs.size() * 3 / 4, diffs.end());
    EXPECT_LT(diffs[diffs.size() * 3 / 4], 40) << "three quarters of the pixels are the photo's";
}

// A 4096 x 4096 camera-sized JPEG: the video's frame is the photo as ffmpeg scales it, and the
// caption is drawn over it.
TEST_F(RenderPhoto, TheVideoShowsTheBigPhotoAndTheCaption) {
    const fs::path photo = dir / "square.jpg";
    makePicture(photo, "testsrc2=size=4096x4096");

    const std::string common = "'" + song + "' --size 360 --effect Music --photo '" + photo.string() + "'";
    const RenderRun captioned =
        render(common + " --caption 'जय श्री राम 🎉' --storage '" + (dir / "a").string() + "'", dir);
    ASSERT_EQ(captioned.status, 0) << captioned.err;
    const RenderRun plain = render(common + " --storage '" + (dir / "b").string() + "'", dir);
    ASSERT_EQ(plain.status, 0) << plain.err;
    auto withCaption = frameOf(lastLine(captioned.out), "captioned.png");
    auto without = frameOf(lastLine(plain.out), "plain.png");
    ASSERT_TRUE(withCaption && without);
    expectShowsPhoto(withCaption, scaledToFrame(photo, dir), 150, 320);

    // The caption's band near the photo's foot: the captioned video differs from the plain one there
    // and only there.
    auto changed = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 60; x < 300; ++x)
                n += difference(withCaption->getPixel(x, 639 - y), without->getPixel(x, 639 - y)) > 60;
        return n;
    };
    EXPECT_GT(changed(450, 495), 400) << "the caption is drawn";
    EXPECT_LT(changed(150, 320), 200) << "nothing else changed";
}

// A PNG at the 64-megapixel limit (8192 x 8192): loaded whole and in place in the video. Its upper
// half is four flat blocks (red | blue over white | green), which land in the frame's upper part where
// the effects leave the photo clear; their edges show that nothing is cut, stretched or mirrored.
// Flat colours keep the file small and its decode quick.
TEST_F(RenderPhoto, APhotoAtTheSixtyFourMegapixelLimitIsShownWhole) {
    const fs::path photo = dir / "limit.png";
    makePicture(photo,
                "'color=red:size=4096x2048[a];color=blue:size=4096x2048[b];color=white:size=4096x2048[c];"
                "color=0x208040:size=4096x2048[d];color=gray:size=8192x4096[e];"
                "[a][b]hstack[top];[c][d]hstack[middle];[top][middle][e]vstack=3'");
    const RenderRun r = render("'" + song + "' --size 360 --effect Music --photo '" + photo.string() +
                                   "' --storage '" + (dir / "s").string() + "'",
                               dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Frame rows 140..230 are red | blue, 230..320 white | green.
    expectShowsPhoto(frameOf(lastLine(r.out), "frame.png"), scaledToFrame(photo, dir), 150, 260);
}

}  // namespace
}  // namespace qelt::test
