#pragma once
// The real main scene driven headless on a storage folder made by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/desktop/Harness.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "shell/ButtonController.h"
#include "shell/Uimanager.h"
#include "support/TestFolder.h"

namespace qelt::test {

namespace fs = std::filesystem;

class EditorApp : public ::testing::Test {
  protected:
    void SetUp() override { storage = freshTestFolder(); }
    void TearDown() override {
        harness.reset();
        std::error_code ec;
        fs::permissions(storage, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(storage, ec);
    }

    // The main scene with the editor shown.
    Harness& editor() {
        HarnessOptions o;
        o.storage = storage.string();
        harness = std::make_unique<Harness>(o);
        harness->start("Main Scean");
        harness->frames(2);
        EXPECT_TRUE(harness->press("PlayButton"));
        harness->frames(2);
        return *harness;
    }

    // An empty file (the scan never opens songs).
    fs::path touch(const std::string& relative) {
        fs::path p = storage / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p;
    }
    // A real song: a sine of `seconds`, written by ffmpeg.
    fs::path song(const std::string& relative, double seconds) {
        fs::path p = storage / relative;
        fs::create_directories(p.parent_path());
        std::string cmd =
            "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
            " -ar 48000 -ac 2 '" + p.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return p;
    }

    ButtonController& controller() { return *ButtonController::Instance; }
    AudioSource& player() { return *Uimanager::instance().MainAudioSource; }

    fs::path storage;
    std::unique_ptr<Harness> harness;
};

}  // namespace qelt::test
