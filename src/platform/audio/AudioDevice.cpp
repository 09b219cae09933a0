/*
 * Pulls a render callback in real time, either from SDL's audio callback or from a thread paced by
 * the steady clock. start() tries SDL when asked for it; for the null kind, or when SDL fails, it
 * builds a device that renders into a scratch buffer and drops the result. Pulling may begin
 * before start() returns, so what the callback uses must be ready by then and must outlive the
 * device.
 */
#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Log.h"

namespace qelt {
namespace {

constexpr int kRate = 48000;

class NullDevice final : public AudioDevice {
  public:
    explicit NullDevice(Render render) : render_(std::move(render)) {
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    AudioDeviceKind kind() const override { return AudioDeviceKind::Null; }

  private:
    static constexpr int kBlock = 1024;

    void run(std::stop_token stop) {
        std::vector<float> scratch(kBlock * 2);
        auto start = std::chrono::steady_clock::now();
        int64_t mixed = 0;
        while (!stop.stop_requested()) {
            auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Frames owed are counted from the start time, so late wake-ups do not add up: 5 ms
            // in, about 240 are due. If 96000 are due after a stall, 84000 are counted without
            // rendering and 12000 are rendered, as eleven blocks of 1024 and one of 736.
            int64_t due = int64_t(elapsed * kRate) - mixed;
            // After a long stall (a debugger, a suspended machine) skip ahead rather than race.
            if (due > kRate / 4) {
                mixed += due - kRate / 4;
                due = kRate / 4;
            }
            while (due > 0) {
                int n = int(std::min<int64_t>(due, kBlock));
                render_(scratch.data(), n);
                due -= n;
                mixed += n;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    Render render_;
    // Declared after render_ so that it is destroyed first: jthread stops and joins while render_
    // still exists.
    std::jthread thread_;
};

class SdlDevice final : public AudioDevice {
  public:
    // Null when no device opens; the reason is in `error`.
    static std::unique_ptr<SdlDevice> open(Render render, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return nullptr;
        }
        // Made before the device opens because SDL needs its address as userdata. From here on, a
        // failed open runs the destructor, which balances SDL_InitSubSystem.
        auto device = std::make_unique<SdlDevice>(std::move(render));
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlDevice::callback;
        want.userdata = device.get();
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts if the hardware wants another format.
        device->id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device->id_ == 0) {
            error = SDL_GetError();
            return nullptr;
        }
        SDL_PauseAudioDevice(device->id_, 0);
        return device;
    }

    ~SdlDevice() override {
        if (id_ != 0) SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    AudioDeviceKind kind() const override { return AudioDeviceKind::Sdl; }

    explicit SdlDevice(Render render) : render_(std::move(render)) {}

  private:
    static void callback(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlDevice*>(user);
        auto* out = reinterpret_cast<float*>(stream);
        int frames = bytes / int(2 * sizeof(float));
        self->render_(out, frames);
        // Summed voices can pass full scale: two samples of 0.8 give 1.6, which goes out as 1.0.
        for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }

    Render render_;
    SDL_AudioDeviceID id_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::start(AudioDeviceKind kind, Render render) {
    if (kind == AudioDeviceKind::Sdl) {
        std::string error;
        // `render` is copied here, not moved, so the null device below still has it if SDL fails.
        if (auto device = SdlDevice::open(render, error)) return device;
        Log::warning("no sound output (" + error + "); audio runs on a silent clock");
    }
    return std::make_unique<NullDevice>(std::move(render));
}

}  // namespace qelt
