#pragma once
// Songs made on the spot, ffprobe's view of a video, and the app driven through a recording.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/android/JavaBridge.h"
#include "platform/desktop/Harness.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "recording/RecordingOutput.h"
#include "recording/ReplayCam.h"
#include "shell/Main_panel.h"
#include "shell/Uimanager.h"
#include "support/FixtureFiles.h"
#include "support/ShellCommand.h"
#include "support/TestFolder.h"

namespace qelt::test {

// A stereo 48 kHz WAV of a 440 Hz tone, `seconds` long.
inline std::string makeTone(const std::filesystem::path& dir, double seconds) {
    std::string path = (dir / ("tone_" + std::to_string(int(seconds * 1000)) + ".wav")).string();
    EXPECT_TRUE(makeWithFfmpeg(
        "-f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) + " -ac 2 -ar 48000", path));
    return path;
}

inline std::string demoSong() {
    return std::string(QELT_GENERATED_DIR) + "/demo_song.wav";
}

inline nlohmann::json probe(const std::string& path) {
    std::string out =
        commandOutput("ffprobe -v error -print_format json -show_format -show_streams '" + path + "'");
    return out.empty() ? nlohmann::json::object() : nlohmann::json::parse(out);
}

inline nlohmann::json stream(const nlohmann::json& p, const std::string& kind) {
    for (auto& s : p.value("streams", nlohmann::json::array()))
        if (s.value("codec_type", "") == kind) return s;
    return nlohmann::json::object();
}

inline std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    return names;
}

// What exists under `outside` that is neither `inside` (and below) nor one of its parents.
inline std::vector<std::string> madeOutside(const std::filesystem::path& outside,
                                            const std::filesystem::path& inside) {
    std::vector<std::string> made;
    for (auto& e : std::filesystem::recursive_directory_iterator(outside)) {
        const std::string p = e.path().string();
        if (p.rfind(inside.string(), 0) != 0 && inside.string().rfind(p + "/", 0) != 0) made.push_back(p);
    }
    return made;
}

// Index of the first log line containing `fragment` at or after `from`; -1 when none.
inline int logIndex(const std::vector<std::string>& log, const std::string& fragment, int from = 0) {
    for (int i = std::max(0, from); i < int(log.size()); ++i)
        if (log[i].find(fragment) != std::string::npos) return i;
    return -1;
}

class RecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        storage = freshTestFolder("rec-");
        songs = std::filesystem::path(QELT_TEST_TMP) / "recording-songs";
        RecordingOutput::setClockKind(RecordingClockKind::FixedStep);
        RecordingOutput::setOutputFd(-1);
        JavaBridge::reset();
    }
    void TearDown() override {
        harness.reset();
        RecordingOutput::setOutputFd(-1);
        // Each run's videos would pile up on the disk; a failed test's folder stays to be looked at.
        std::error_code ec;
        if (!HasFailure()) std::filesystem::remove_all(storage, ec);
    }

    // Splash, then the main scene's home panel, on a screen of `width` x `height`.
    // `options` sets the rest (the network, the ads).
    Harness& startToHome(int width = 360, int height = 640) {
        HarnessOptions o = options;
        o.storage = storage.string();
        o.width = width;  // recordings at 360 x 640 keep the tests quick
        o.height = height;
        harness.reset();
        harness = std::make_unique<Harness>(o);
        harness->start("Splash");
        harness->runUntil(
            [] {
                auto* ui = Uimanager::Instance.get();
                return ui && ui->main_Panel && ui->main_Panel->node().activeInHierarchy() &&
                       ReplayCam::Instance;
            },
            900);
        harness->frames(1);
        return *harness;
    }
    // Home play, the song picked as a row tap would, then the save button.
    void openSizePanel(const std::string& song) {
        harness->press("PlayButton");
        harness->frames(1);
        pickAndSave(song);
    }
    // In the editor: the song picked as a row tap would, then the save button.
    void pickAndSave(const std::string& song) {
        harness->call("ButtonController.MusicGet", song);
        harness->frames(1);
        harness->press("SaveButton");
        harness->frames(1);
    }
    // Runs until the recording in progress has reported; false if it did not within `seconds`.
    bool recordUntilDone(double seconds) {
        ReplayCam& rc = *ReplayCam::Instance;
        const int before = rc.completedRecordings;
        return harness->runUntil([&] { return rc.completedRecordings > before; }, int(seconds * 30));
    }
    std::filesystem::path appFolder() const { return storage / "Corvatel_qelt"; }
    ReplayCam& cam() { return *ReplayCam::Instance; }
    bool shown(const char* name) {
        Node* n = Engine::instance().find(name);
        return n && n->activeInHierarchy();
    }

    HarnessOptions options;
    std::filesystem::path storage;
    std::filesystem::path songs;
    std::unique_ptr<Harness> harness;
};

}  // namespace qelt::test
