#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/desktop/Harness.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "support/TestFolder.h"

namespace qelt::test {

// A fresh storage folder per test, and the app driven headless on it.
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override { storage = freshTestFolder(); }
    Harness& app(uint32_t seed = 1) {
        HarnessOptions o;
        o.storage = storage.string();
        o.seed = seed;
        harness.reset();  // the old run ends before the new one starts
        harness = std::make_unique<Harness>(o);
        return *harness;
    }
    // Start at the splash and run until the main scene is up.
    Harness& startToMain() {
        Harness& h = app();
        h.start("Splash");
        h.runUntil([] { return Engine::instance().activeScene()->name() == "Main Scean"; }, 600);
        h.frames(1);
        return h;
    }
    bool active(const std::string& name) { return Engine::instance().find(name) != nullptr; }
    std::filesystem::path storage;
    std::unique_ptr<Harness> harness;
};

}  // namespace qelt::test
