#include <fstream>

#include "ShellFixture.h"
#include "platform/android/Permissions.h"
#include "platform/engine/Application.h"
#include "shell/StorageLocations.h"
#include "shell/Uimanager.h"

namespace qelt::test {

TEST(StorageRoot, RuleCutsAtTheFirstAndroidAsPlainText) {
    struct Case {
        const char* dataPath;
        const char* root;
    };
    const Case cases[] = {
        {"/storage/emulated/0/Android/data/com.corvatel.qelt/files", "/storage/emulated/0"},
        {"/home/a/files", "/home/a/files"},
        {"C:\\Users\\a\\files", "C:/Users/a/files"},
        {"/mnt/Androids/x/Android/data/y", "/mnt"},  // matched inside a longer name too
        {"/mnt/android/data/y", "/mnt/android/data/y"},
        {"/Android/data/y", ""},
        {"/a\\b/Android/data", "/a/b"},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(storageRootFrom(c.dataPath), c.root) << c.dataPath;
}

TEST(StorageRoot, AStorageFolderWhosePathHoldsTheMarksIsTheRootItself) {
    struct Case {
        const char* storage;
        const char* dataPath;
        const char* root;
    };
    const Case cases[] = {
        // The phone's results stay.
        {"/storage/emulated/0", "/storage/emulated/0/Android/data/com.corvatel.qelt/files",
         "/storage/emulated/0"},
        {"/storage/emulated/0", "/data/user/0/com.corvatel.qelt/files",
         "/data/user/0/com.corvatel.qelt/files"},
        {"", "/mnt/Androids/x/Android/data/y", "/mnt"},
        // An "@" or a "/Android" in the storage folder's own path no longer cuts it.
        {"/data/my@music", "/data/my@music/Android/data/com.corvatel.qelt/files", "/data/my@music"},
        {"/home/a/AndroidStuff", "/home/a/AndroidStuff/Android/data/com.corvatel.qelt/files",
         "/home/a/AndroidStuff"},
        {"/srv/Android/music", "/srv/Android/music/Android/data/com.corvatel.qelt/files",
         "/srv/Android/music"},
        {"/a@b/Android", "/a@b/Android/Android/data/x/files", "/a@b/Android"},
        // Below the storage folder the rule cuts as before.
        {"/data/my@music", "/data/my@music/x@y/files", "/data/my@music/x"},
        // A data path outside the storage folder (a name that only starts like it) gets the plain rule.
        {"/data/mu", "/data/music/Android/data/x/files", "/data/music"},
    };
    for (auto& c : cases) EXPECT_EQ(storageRootFrom(c.dataPath, c.storage), c.root) << c.dataPath;
}

TEST_F(AppTest, AppFolderAlreadyThereIsKeptWithoutDone) {
    std::filesystem::create_directories(storage / "Corvatel_qelt");
    Harness& h = app();
    h.start("Main Scean");
    h.frames(1);
    EXPECT_FALSE(Log::contains("DONE"));
    EXPECT_EQ(Uimanager::instance().VideoStoragePath, (storage / "Corvatel_qelt").string());
}

TEST_F(AppTest, AppFolderThatCannotBeMadeStopsTheStepWithALogLine) {
    // A file where the folder should be: creating it fails, as before storage access on a phone.
    { std::ofstream(storage / "Corvatel_qelt") << "not a folder"; }
    Harness& h = app();
    h.start("Main Scean");
    h.frames(1);
    EXPECT_FALSE(Log::contains("DONE"));
    EXPECT_TRUE(Log::contains("cannot create the app folder"));
    EXPECT_TRUE(Uimanager::instance().VideoStoragePath.empty());
}

TEST_F(AppTest, PermissionPollAsksReadFirstThenWriteAtALaterPoll) {
    struct Case {
        bool read, write;
        int seconds;
        int readRequests, writeRequests;
        bool polling;  // still polling at the end
    };
    // With neither granted, the recording controller also asks for both once when it starts.
    const Case cases[] = {
        {true, true, 20, 0, 0, false},           // both granted: the first poll ends the polling
        {false, false, 12, 3 + 1, 0 + 1, true},  // polls at 0, 5 and 10 s ask for read each time
        {true, false, 12, 0, 3, true},           // read granted, write refused: write every 5 s
    };
    for (auto& c : cases) {
        Harness& h = app();
        Permissions::setGranted(Permissions::kReadExternalStorage, c.read);
        Permissions::setGranted(Permissions::kWriteExternalStorage, c.write);
        h.start("Main Scean");
        h.wait(c.seconds);
        EXPECT_EQ(Permissions::requestCount(Permissions::kReadExternalStorage), c.readRequests);
        EXPECT_EQ(Permissions::requestCount(Permissions::kWriteExternalStorage), c.writeRequests);
        // Granting everything now: the next poll ends the polling and nothing more is asked.
        Permissions::setGranted(Permissions::kReadExternalStorage, true);
        Permissions::setGranted(Permissions::kWriteExternalStorage, true);
        h.wait(10);
        int before = Permissions::requestCount(Permissions::kReadExternalStorage) +
                     Permissions::requestCount(Permissions::kWriteExternalStorage);
        Permissions::setGranted(Permissions::kWriteExternalStorage, false);
        h.wait(10);
        int after = Permissions::requestCount(Permissions::kReadExternalStorage) +
                    Permissions::requestCount(Permissions::kWriteExternalStorage);
        EXPECT_EQ(before, after) << "polling should have stopped";
    }
}

TEST_F(AppTest, ReadThenWriteSequenceAcrossPolls) {
    Harness& h = app();
    Permissions::setGranted(Permissions::kReadExternalStorage, false);
    Permissions::setGranted(Permissions::kWriteExternalStorage, false);
    h.start("Main Scean");
    h.frames(2);  // the first poll runs at the first timed-call step after the start step
    // One of each comes from the recording controller's own start-up request.
    EXPECT_EQ(Permissions::requestCount(Permissions::kReadExternalStorage), 1 + 1);
    EXPECT_EQ(Permissions::requestCount(Permissions::kWriteExternalStorage), 0 + 1);
    Permissions::setGranted(Permissions::kReadExternalStorage, true);  // the user allowed reading
    h.wait(5);
    EXPECT_EQ(Permissions::requestCount(Permissions::kWriteExternalStorage), 1 + 1);
    Permissions::setGranted(Permissions::kWriteExternalStorage, true);
    h.wait(5);
    h.wait(20);
    EXPECT_EQ(Permissions::requestCount(Permissions::kWriteExternalStorage), 1 + 1);
    EXPECT_EQ(Permissions::requestCount(Permissions::kReadExternalStorage), 1 + 1);
}

TEST_F(AppTest, RateAndPrivacyOpenTheirAddresses) {
    Harness& h = app();
    h.start("Main Scean");
    h.frames(1);
    h.press("RateButton");
    h.press("PrivacyButton");
    auto opened = Application::openedUrls();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0],
              Application::settings().storeHost + "/store/apps/details?id=" + Application::identifier());
    // The privacy page is ours, shipped with the assets and opened from there.
    const std::string page =
        std::filesystem::path(Application::dataPath()).lexically_normal().string() + "/web/privacy.html";
    EXPECT_EQ(opened[1], "file://" + page);
    std::ifstream in(page);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("<title>Qelt privacy policy</title>"), std::string::npos);
    EXPECT_NE(html.find("Corvatel_qelt"), std::string::npos);
}

TEST_F(AppTest, ThePrivacyAddressIsASetting) {
    const std::filesystem::path odd = storage / "my assets#1 %20 é";
    std::filesystem::create_directories(odd / "web");
    std::ofstream(odd / "web/privacy.html") << "<title>x</title>";
    struct Case {
        std::string dataPath;
        std::string setting;
        std::string opened;  // empty: nothing opens
        std::string logged;
    };
    const Case cases[] = {
        {"", "https://qelt.test/privacy?lang=hi", "https://qelt.test/privacy?lang=hi", ""},
        {odd.string(), "web/privacy.html",
         "file://" + storage.string() + "/my%20assets%231%20%2520%20%C3%A9/web/privacy.html", ""},
        {odd.string(), "web/../web/privacy.html",
         "file://" + storage.string() + "/my%20assets%231%20%2520%20%C3%A9/web/privacy.html", ""},
        {odd.string(), "web/gone.html", "", "privacy page is missing: " + (odd / "web/gone.html").string()},
        {odd.string(), "web", "", "privacy page is missing: " + (odd / "web").string()},
    };
    for (const auto& c : cases) {
        Harness& h = app();
        h.start("Main Scean");
        h.frames(1);
        ApplicationSettings settings = Application::settings();
        settings.dataPath = c.dataPath;
        settings.privacyPolicyUrl = c.setting;
        Application::configure(settings);
        h.press("PrivacyButton");
        h.frames(1);
        const auto opened = Application::openedUrls();
        if (c.opened.empty()) {
            EXPECT_TRUE(opened.empty()) << c.setting;
            EXPECT_TRUE(Log::contains(c.logged)) << c.setting;
        } else {
            ASSERT_EQ(opened.size(), 1u) << c.setting;
            EXPECT_EQ(opened[0], c.opened);
        }
    }
}

}  // namespace qelt::test
