// The video holds the whole picture the user sees, whatever the screen's shape: recordings made on
// screens wider and narrower than 9:16 have the picture of one made at 720 x 1280.
#include <cmath>

#include "RecordingFixture.h"

namespace qelt::test {
namespace {

// Luma of the frame at `seconds`, scaled to 90 x 160.
std::vector<uint8_t> luma(const std::string& video, double seconds) {
    const std::string raw = commandOutput("ffmpeg -v error -ss " + std::to_string(seconds) + " -i '" + video +
                                          "' -frames:v 1 -vf scale=90:160,format=gray -f rawvideo -");
    return {raw.begin(), raw.end()};
}

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

}  // namespace

TEST_F(RecordingTest, EveryScreenShapeRecordsThePictureOfANineBySixteenScreen) {
    const std::string song = makeTone(songs, 2.0);
    auto record = [&](int width, int height) {
        startToHome(width, height);
        openSizePanel(song);
        harness->press("Size360Button");
        EXPECT_TRUE(recordUntilDone(4));
        EXPECT_TRUE(cam().lastResult.ok) << cam().lastResult.error;
        return cam().lastResult.path;
    };
    const std::string reference = record(720, 1280);
    for (auto [width, height] : {std::pair{1000, 1280}, std::pair{540, 1280}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::string video = record(width, height);
        for (double at : {0.2, 1.0, 1.8})
            EXPECT_LT(meanDifference(luma(video, at), luma(reference, at)), 1.0) << "at " << at << " s";
    }
}

}  // namespace qelt::test
