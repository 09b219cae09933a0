// Storage folders whose own path holds "@" or "/Android": the app folder, the song list and the
// recordings stay inside the chosen folder, and nothing is created outside it.
#include "RecordingFixture.h"
#include "music/Music_panel.h"
#include "shell/ButtonController.h"

namespace qelt::test {

class StorageFolder : public RecordingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StorageFolder, EverythingStaysInsideTheStorageFolder) {
    const std::filesystem::path outside = storage;
    storage = outside / GetParam();
    const std::string song = (storage / "Music" / "tone.wav").string();
    std::filesystem::create_directories(storage / "Music");
    std::filesystem::copy_file(makeTone(songs, 1.0), song);

    startToHome();
    EXPECT_EQ(Uimanager::Instance->VideoStoragePath, (storage / "Corvatel_qelt").string());
    EXPECT_TRUE(std::filesystem::is_directory(storage / "Corvatel_qelt"));

    harness->press("PlayButton");
    harness->frames(1);
    harness->press("MusicButton");
    auto* list = static_cast<Music_panel*>(Engine::instance().findComponent("Music_panel"));
    ASSERT_NE(list, nullptr);
    harness->frames(5);
    EXPECT_EQ(list->path, storage.string());
    EXPECT_EQ(list->mp3, std::vector<std::string>{song});

    pickAndSave(song);
    harness->press("Size360Button");
    ASSERT_TRUE(recordUntilDone(4));
    ASSERT_TRUE(cam().lastResult.ok) << cam().lastResult.error;
    EXPECT_EQ(std::filesystem::path(cam().lastResult.path).parent_path(), storage / "Corvatel_qelt");

    // The only thing next to the storage folder's top is the folder itself.
    const auto made = madeOutside(outside, storage);
    EXPECT_TRUE(made.empty()) << "created outside the storage folder: " << made.front();
}

INSTANTIATE_TEST_SUITE_P(Folders, StorageFolder,
                         ::testing::Values("my@music", "AndroidStuff", "Android/music", "a@b/Android"),
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string(info.param)) name += std::isalnum(c) ? c : '_';
                             return name;
                         });

}  // namespace qelt::test
