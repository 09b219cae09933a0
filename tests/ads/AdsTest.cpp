// The interstitials on the real scenes with the desktop's test-mode networks: the state of the
// network A ad across show points, the network B fallback, no network, the four show points, the
// single instances, the rewarded video, and that an ad on screen is never in a recording.
#include <functional>

#include "RecordingFixture.h"
#include "ads/AdManagerInt.h"
#include "ads/IntAds.h"
#include "ads/VideoAds.h"
#include "platform/adsdk/Advertisement.h"
#include "platform/adsdk/InterstitialAd.h"
#include "platform/adsdk/TestAdPanel.h"
#include "platform/engine/Application.h"
#include "platform/render/Texture.h"
#include "platform/ui/Text.h"
#include "videos/Videolist_panel.h"

namespace qelt::test {
namespace {

// Seconds a test ad takes to load here: longer than the splash, so the home panel comes up with no
// ad loaded yet.
constexpr double kLoad = 4.0;

class Ads : public RecordingTest {
  protected:
    void SetUp() override {
        RecordingTest::SetUp();
        options.online = true;
        options.ads.loadDelay = kLoad;
    }
    // The network and placement on the ad card now on screen, or "" when none is.
    std::string adOnScreen() {
        Node* card = Engine::instance().find("AdNetwork");
        return card && TestAdPanel::isShowing() ? card->getComponent<Text>()->text : "";
    }
    AdManagerInt& manager() { return *AdManagerInt::Instance(); }
    // Log lines written by `action` (and the frame after it).
    std::vector<std::string> linesOf(const std::function<void()>& action) {
        const size_t before = harness->log().size();
        action();
        harness->frames(1);
        const auto log = harness->log();
        std::vector<std::string> lines;
        for (size_t i = before; i < log.size(); ++i)
            if (isAdLine(log[i])) lines.push_back(log[i]);
        return lines;
    }
    static bool isAdLine(const std::string& line) {
        for (const char* ad : {"Pakto", "Request Ads", "Vandu+", "Dovra", "not ready", "did not finish"})
            if (line.find(ad) != std::string::npos) return true;
        return false;
    }
    void setOnline(bool online) {
        ApplicationSettings s = Application::settings();
        s.internetReachability =
            online ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
        Application::configure(s);
    }
    void show() { harness->call("AdManagerInt.ShowInterstitial"); }
    void closeAd() { harness->press("AdClose"); }
    // Every live component of type T in the active and the persistent scene.
    template <class T>
    int copies() {
        int n = 0;
        for (Scene* s : {Engine::instance().activeScene(), &Engine::instance().persistentScene()})
            for (auto& root : s->roots()) n += int(root->getComponentsInChildren<T>(true).size());
        return n;
    }
};

const std::string kNotReady = "Interstitial ad not ready at the moment! Please try again later!";
const std::string kLoaded = "Vandu+ Interstitial ad loaded.";
const std::string kClosed = "Vandu+ Interstitial ad did close.";

// One run through every state of the network A ad, each row an action and what the user and the log
// see after it. At the home panel the creation of the hand-off component, the first show point of
// the run, has found no network B ad yet and made the first request.
TEST_F(Ads, StateTableAcrossShowPoints) {
    startToHome();
    struct Row {
        const char* what;
        std::function<void()> action;
        std::vector<std::string> lines;
        bool isLoaded;
        std::string onScreen;
    };
    using Lines = std::vector<std::string>;
    const std::shared_ptr<InterstitialAd>* ad = &manager().interstitialAd;
    std::shared_ptr<InterstitialAd> earlier;
    const Row rows[] = {
        {"Loading: the request of the first show point finishes", [&] { harness->wait(kLoad); },
         Lines{kLoaded}, true, ""},
        {"Loaded -> Showing: the next show point shows it", [&] { show(); }, Lines{"Pakto ads Show"}, false,
         "Network A · Interstitial"},
        {"Showing -> Closed: its close control releases it", [&] { closeAd(); }, Lines{kClosed}, false, ""},
        {"Closed -> Loading: network B's ad is ready and shown, a new request",
         [&] {
             earlier = *ad;
             show();
         },
         Lines{"Dovra Int Show", "Request Ads"}, false, "Network B · video"},
        {"two show points while loading: each falls back and requests anew",
         [&] {
             closeAd();
             show();
             show();
         },
         Lines{kNotReady, "Request Ads", kNotReady, "Request Ads"}, false, ""},
        {"only the newest ad object loads", [&] { harness->wait(kLoad); }, Lines{kLoaded}, true, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(linesOf(r.action), r.lines) << r.what;
        EXPECT_EQ(manager().isLoaded, r.isLoaded) << r.what;
        EXPECT_EQ(adOnScreen(), r.onScreen) << r.what;
    }
    EXPECT_TRUE(earlier && earlier->released()) << "the closed ad object was let go";
}

TEST_F(Ads, FailedLoadLogsTheErrorAndTheNextShowPointRequestsAgain) {
    options.ads.failureRate = 1;
    startToHome();
    EXPECT_EQ(linesOf([&] { harness->wait(kLoad); }),
              std::vector<std::string>{"Vandu+ Interstitial ad failed to load with error: "
                                       "Internal error (test mode)."});
    EXPECT_FALSE(manager().isLoaded);
    const auto failed = manager().interstitialAd;
    EXPECT_EQ(linesOf([&] { show(); }), (std::vector<std::string>{kNotReady, "Request Ads"}));
    EXPECT_NE(manager().interstitialAd, failed);
    EXPECT_EQ(adOnScreen(), "");
}

TEST_F(Ads, OfflineShowPointDoesNothingAndLeavesNoTrace) {
    startToHome();
    harness->wait(kLoad);
    ASSERT_TRUE(manager().isLoaded);
    const auto loaded = manager().interstitialAd;
    setOnline(false);
    for (const char* step : {"VideosButton", "PlayButton", "TextButton"}) {
        if (std::string(step) == "PlayButton") harness->call("Videolist_panel.Onback_btn");
        EXPECT_EQ(linesOf([&] { harness->press(step); }), std::vector<std::string>{}) << step;
        EXPECT_EQ(adOnScreen(), "") << step;
    }
    EXPECT_EQ(manager().interstitialAd, loaded) << "no request was made";
    EXPECT_TRUE(manager().isLoaded);
    setOnline(true);
    EXPECT_EQ(linesOf([&] { show(); }), std::vector<std::string>{"Pakto ads Show"})
        << "as if the offline show points had not happened";
}

// Each show point is the last step of its operation: what the operation shows is already there.
TEST_F(Ads, TheFourShowPoints) {
    startToHome();
    {
        const auto log = harness->log();
        const int created = logIndex(log, "Request Ads");
        EXPECT_GE(created, 0) << "creating the hand-off component asked for an ad";
        EXPECT_GT(created, logIndex(log, "Ads Cmt Admob int")) << "in the main scene, not the splash";
    }
    harness->wait(kLoad);
    auto lines = linesOf([&] { harness->press("VideosButton"); });
    EXPECT_EQ(lines, std::vector<std::string>{"Pakto ads Show"}) << "home videos button";
    EXPECT_TRUE(Uimanager::instance().videolist_Panel->node().activeSelf());
    EXPECT_FALSE(Uimanager::instance().main_Panel->node().activeSelf());
    closeAd();
    harness->call("Videolist_panel.Onback_btn");
    harness->press("PlayButton");
    harness->frames(1);
    lines = linesOf([&] { harness->press("TextButton"); });
    EXPECT_EQ(lines, (std::vector<std::string>{"Dovra Int Show", "Request Ads"})) << "text button";
    EXPECT_TRUE(Uimanager::instance().popup_edittxt->activeSelf());
    closeAd();
    harness->press("CaptionDone");

    const std::string song = makeTone(songs, 1.0);
    pickAndSave(song);
    Log::clear();
    harness->press("Size360Button");
    ASSERT_TRUE(recordUntilDone(4));
    const auto log = harness->log();
    const int stop = logIndex(log, "Request Ads");
    EXPECT_GE(stop, 0) << "the song-end stop asked for an ad";
    EXPECT_TRUE(shown("Main_panel")) << "after the home panel came back";
    EXPECT_EQ(logIndex(log, "Request Ads", stop + 1), -1) << "one request per stop";
}

TEST_F(Ads, SecondCopiesDestroyThemselvesAndTheFirstStays) {
    startToHome();
    const AdManagerInt* manager = AdManagerInt::Instance().get();
    const IntAds* intAds = IntAds::Instance().get();
    const VideoAds* videoAds = VideoAds::Instance().get();
    // The main scene carries copies too; the splash's components are the ones kept.
    EXPECT_EQ(copies<AdManagerInt>(), 1);
    EXPECT_EQ(copies<IntAds>(), 1);
    EXPECT_EQ(copies<VideoAds>(), 1);
    // Back on the home panel loads the splash, then the main scene again: two more sets of copies.
    harness->keyBack();
    harness->runUntil(
        [] {
            return Uimanager::Instance && Uimanager::Instance->main_Panel &&
                   Uimanager::Instance->main_Panel->node().activeInHierarchy();
        },
        900);
    harness->frames(2);
    EXPECT_EQ(AdManagerInt::Instance().get(), manager);
    EXPECT_EQ(IntAds::Instance().get(), intAds);
    EXPECT_EQ(VideoAds::Instance().get(), videoAds);
    EXPECT_EQ(copies<AdManagerInt>(), 1);
    EXPECT_EQ(copies<IntAds>(), 1);
    EXPECT_EQ(copies<VideoAds>(), 1);
}

TEST_F(Ads, RewardedVideoChangesNothingWhetherSkippedWatchedOrFailed) {
    startToHome();
    Log::clear();
    harness->call("VideoAds.ShowRewardedVideo");
    EXPECT_EQ(logIndex(harness->log(), "Rewarded video is not ready at the moment! Please try again later!"),
              0)
        << "asked before its first load finished";
    harness->wait(kLoad);
    struct Case {
        const char* what;
        double watched;
    };
    for (const Case c :
         {Case{"skipped", 1.0}, Case{"watched to the end", Advertisement::kRewardedLength + 1}}) {
        harness->wait(kLoad);
        Log::clear();
        harness->call("VideoAds.ShowRewardedVideo");
        EXPECT_EQ(adOnScreen(), "Network B · rewardedVideo") << c.what;
        harness->wait(c.watched);
        closeAd();
        harness->frames(1);
        EXPECT_EQ(harness->log(), std::vector<std::string>{}) << c.what;
    }
    // A show of the placement while its next ad is still loading cannot play: only a warning.
    harness->wait(kLoad);
    harness->call("VideoAds.ShowRewardedVideo");
    closeAd();
    Log::clear();
    Advertisement::Show("rewardedVideo");
    EXPECT_EQ(harness->log(), std::vector<std::string>{"The ad did not finish due to an error."});
}

// The ad card covers the whole screen, yet the video shows the editor beneath it.
TEST_F(Ads, AnAdOnScreenIsNotRecorded) {
    startToHome();
    harness->wait(kLoad);
    openSizePanel(makeTone(songs, 2.0));
    harness->press("Size360Button");
    harness->frames(10);
    show();
    ASSERT_EQ(adOnScreen(), "Network A · Interstitial");
    const auto shot = storage / "screen.png";
    ASSERT_TRUE(harness->screenshot(shot.string()));
    ASSERT_TRUE(recordUntilDone(4));
    ASSERT_TRUE(cam().lastResult.ok) << cam().lastResult.error;
    const auto frame = storage / "frame.png";
    ASSERT_TRUE(makeWithFfmpeg("-ss 1 -i '" + cam().lastResult.path + "' -frames:v 1", frame.string()));
    auto screen = Texture::fromFile(shot.string());
    auto video = Texture::fromFile(frame.string());
    ASSERT_TRUE(screen && video);
    // The card's white text panel, left of its logo.
    const Color32 onScreen = screen->getPixel(40, 640 - 350);
    const Color32 inVideo = video->getPixel(40, 640 - 350);
    EXPECT_GT(onScreen.r + onScreen.g + onScreen.b, 3 * 240) << "the card is on the screen";
    EXPECT_LT(inVideo.r + inVideo.g + inVideo.b, 3 * 200) << "and not in the video";
}

}  // namespace
}  // namespace qelt::test
