#pragma once
// Test components that write every hook they receive to a shared journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace qelt::test {

inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Probe : public Component {
  public:
    std::string label = "p";
    Ref<Node> other;
    Ref<Probe> peer;
    int count = 0;

    void onCreate() override { journal().push_back(label + ".create"); }
    void onEnable() override { journal().push_back(label + ".enable"); }
    void onStart() override { journal().push_back(label + ".start"); }
    void onFrame() override { journal().push_back(label + ".frame"); }
    void onLateFrame() override { journal().push_back(label + ".late"); }
    void onDisable() override { journal().push_back(label + ".disable"); }
    void onDestroy() override { journal().push_back(label + ".destroy"); }
    void Touch() { journal().push_back(label + ".touch:" + other->name); }
    void Say(const std::string& text) { journal().push_back(label + ".say:" + text); }
    void Tick() { ++count; }
};

inline void clearJournal() {
    journal().clear();
}

// A fresh engine, a quiet and empty log and an empty journal for every test.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::reset();
        Log::setEcho(nullptr);
        Log::clear();
        clearJournal();
    }
};

}  // namespace qelt::test
