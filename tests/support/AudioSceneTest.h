#pragma once
// A scene driven by the mixer on the fixed-step clock, for the tests of audio-reactive components: a
// fresh engine and log, one scene, silence in the listener's history, and looping tones to play.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace qelt::test {

class AudioSceneTest : public ::testing::Test {
  protected:
    explicit AudioSceneTest(std::string scene) : scene_(std::move(scene)) {}

    void SetUp() override {
        Engine::reset();
        Log::clear();
        Engine::instance().createScene(scene_);
        // Only silence left in the listener's history.
        AudioEngine::instance().advance(AudioEngine::kHistoryFrames);
    }
    void TearDown() override {
        tone_.reset();
        Engine::reset();
    }

    Node* root(const std::string& name) { return Engine::instance().activeScene()->addRoot(name); }

    // Steps `n` frames at `fps`, the mixer advanced by one frame's samples before each.
    void frames(int n, float fps = 30) {
        for (int i = 0; i < n; ++i) {
            AudioEngine::instance().advance(int(std::lround(48000 / fps)));
            Engine::instance().step(1.0f / fps);
        }
    }

    // Plays `clip` looping on the test's own voice, in place of the one before.
    void playLooping(std::shared_ptr<AudioClip> clip) {
        tone_ = AudioEngine::instance().createVoice();
        tone_->setClip(std::move(clip));
        tone_->setLoop(true);
        tone_->play();
    }
    // Plays a looping sine that reads `magnitude` in bin `bin` of a spectrum of `bins` bins.
    void playBin(int bin, float magnitude, int bins = 64) {
        const double hz = bin * 48000.0 / (2.0 * bins);
        std::vector<float> s(48000);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = magnitude * float(std::sin(2 * M_PI * hz * double(i) / 48000));
        playLooping(AudioClip::fromSamples("tone", s, 1));
    }

    // The song player the reactors look up: a node tagged "Audio" whose source waits to be played.
    AudioSource* songPlayer() {
        Node* music = root("MusicPlayer");
        music->tag = "Audio";
        auto* player = music->addComponent<AudioSource>();
        player->playOnAwake = false;
        return player;
    }

    std::shared_ptr<AudioVoice> tone_;

  private:
    std::string scene_;
};

}  // namespace qelt::test
