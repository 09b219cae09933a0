#pragma once
// Fixtures for the media tests: generated pictures and tones, a fresh folder per test, ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/MainThread.h"
#include "platform/media/Mp4Recorder.h"
#include "support/ShellCommand.h"
#include "support/TestFolder.h"

namespace qelt::test {

namespace fs = std::filesystem;

inline constexpr int64_t kNsPerFrame30 = 1'000'000'000 / 30;

inline int64_t slotNs(int64_t slot) {
    return slot * 1'000'000'000 / 30;
}

// A fresh, empty folder named after the running test.
inline fs::path freshDir() {
    return freshTestFolder("media-");
}

inline std::vector<std::string> listDir(const fs::path& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline nlohmann::json ffprobe(const fs::path& file, const std::string& args) {
    std::string out = commandOutput("ffprobe -v error -of json " + args + " '" + file.string() + "'");
    return nlohmann::json::parse(out, nullptr, false);
}

inline nlohmann::json probeStreams(const fs::path& file) {
    return ffprobe(file, "-show_format -show_streams -count_frames");
}

// The first stream of `type` ("video", "audio"); null when there is none.
inline nlohmann::json streamOfType(const nlohmann::json& probe, const std::string& type) {
    if (probe.is_object() && probe.contains("streams"))
        for (auto& s : probe["streams"])
            if (s.value("codec_type", "") == type) return s;
    return nullptr;
}

// Indices of the video's key frames, in display order.
inline std::vector<int> keyFrameIndices(const fs::path& file) {
    auto j = ffprobe(file, "-select_streams v:0 -show_entries frame=key_frame");
    std::vector<int> keys;
    int i = 0;
    for (auto& f : j["frames"]) {
        if (f.value("key_frame", 0) == 1) keys.push_back(i);
        ++i;
    }
    return keys;
}

// Names of the file's top-level MP4 boxes, in file order.
inline std::vector<std::string> topLevelBoxes(const fs::path& file) {
    std::vector<std::string> boxes;
    std::ifstream in(file, std::ios::binary);
    uint64_t fileSize = fs::file_size(file);
    uint64_t pos = 0;
    while (pos + 8 <= fileSize) {
        unsigned char h[16];
        in.seekg(pos);
        in.read(reinterpret_cast<char*>(h), 8);
        uint64_t size = (uint64_t(h[0]) << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
        boxes.emplace_back(reinterpret_cast<char*>(h + 4), 4);
        if (size == 1) {
            in.read(reinterpret_cast<char*>(h + 8), 8);
            size = 0;
            for (int i = 8; i < 16; ++i) size = (size << 8) | h[i];
        }
        if (size < 8) break;
        pos += size;
    }
    return boxes;
}

// Whether the file's index (moov) comes before its data (mdat), as a player streaming it needs.
inline bool indexBeforeData(const fs::path& file) {
    const auto boxes = topLevelBoxes(file);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    return moov != boxes.end() && mdat != boxes.end() && moov < mdat;
}

// A moving diagonal gradient, different in every frame, so that the encoder has real work.
inline void fillPattern(std::vector<uint32_t>& px, int w, int h, int frame) {
    for (int y = 0; y < h; ++y) {
        uint32_t* row = px.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t r = uint32_t(x + frame * 4) & 255, g = uint32_t(y + frame * 2) & 255,
                     b = uint32_t(x + y) & 255;
            row[x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
}

inline void fillColor(std::vector<uint32_t>& px, uint32_t argb) {
    std::fill(px.begin(), px.end(), argb);
}

// Interleaved sine at `hz`, amplitude 0.5, starting at sample `first`.
inline void fillTone(std::vector<float>& buf, int frames, int channels, int rate, double hz, int64_t first) {
    buf.resize(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        float v = float(0.5 * std::sin(2.0 * M_PI * hz * double(first + i) / rate));
        for (int c = 0; c < channels; ++c) buf[size_t(i) * channels + c] = v;
    }
}

// Collects completion reports; the tests check there is exactly one.
struct Completion {
    int calls = 0;
    Mp4Recorder::Result result;
    Mp4Recorder::CompletionHandler handler() {
        return [this](const Mp4Recorder::Result& r) {
            ++calls;
            result = r;
        };
    }
};

inline Mp4Recorder::Settings settingsFor(int w, int h, bool audio) {
    Mp4Recorder::Settings s;
    s.width = w;
    s.height = h;
    s.sampleRate = audio ? 48000 : 0;
    s.channels = audio ? 2 : 0;
    s.mode = Mp4Recorder::Mode::Blocking;
    return s;
}

// Records `frames` pattern frames at 30 fps (one per slot) with an optional 440 Hz tone.
inline Completion recordPattern(const fs::path& file, const Mp4Recorder::Settings& s, int frames) {
    Completion done;
    auto rec = Mp4Recorder::create(file.string(), s, done.handler());
    std::vector<uint32_t> px(size_t(s.width) * s.height);
    std::vector<float> tone;
    const int samplesPerFrame = s.sampleRate / 30;
    for (int i = 0; i < frames; ++i) {
        fillPattern(px, s.width, s.height, i);
        rec->commitFrame(px.data(), s.width * 4, slotNs(i));
        if (s.channels > 0) {
            fillTone(tone, samplesPerFrame, s.channels, s.sampleRate, 440.0, int64_t(i) * samplesPerFrame);
            rec->commitSamples(tone.data(), samplesPerFrame, slotNs(i));
        }
    }
    rec->finish();
    MainThread::drain();
    return done;
}

// A clean main-thread queue and log, and an empty folder, for each test.
class MediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MainThread::drain();
        Log::clear();
        dir = freshDir();
    }
    fs::path dir;
};

}  // namespace qelt::test
