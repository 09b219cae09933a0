#include "platform/media/CameraCapture.h"

#include "platform/engine/Engine.h"
#include "platform/media/Mp4Recorder.h"
#include "platform/media/RecordingClock.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/SceneRenderer.h"

namespace qelt {

struct CameraCapture::State {
    std::shared_ptr<Mp4Recorder> recorder;
    std::shared_ptr<const RecordingClock> clock;
    std::vector<Ref<Camera>> cameras;
    std::vector<Camera*> live;  // reused each frame
    RenderTarget target;
    bool released = false;
    int64_t committed = 0;
    int64_t refused = 0;

    void capture() {
        if (released || recorder->finished() || recorder->failed()) return;
        live.clear();
        for (auto& c : cameras)
            if (Camera* cam = c.get(); cam && cam->isActiveAndEnabled()) live.push_back(cam);
        // The last frame's pixels are converted while the scene steps; drawing waits for them.
        recorder->releasePixels();
        SceneRenderer::shared().renderCameras(std::span<Camera* const>(live.data(), live.size()), target);
        if (recorder->commitFrameInBackground(target.pixels(), target.stride(), clock->nowNs()))
            ++committed;
        else
            ++refused;
    }
};

CameraCapture::CameraCapture(std::shared_ptr<Mp4Recorder> recorder,
                             std::shared_ptr<const RecordingClock> clock, const std::vector<Camera*>& cameras)
    : state_(std::make_shared<State>()) {
    state_->recorder = std::move(recorder);
    state_->clock = std::move(clock);
    for (Camera* c : cameras) state_->cameras.emplace_back(c);
    state_->live.reserve(cameras.size());
    state_->target.resize(state_->recorder->settings().width, state_->recorder->settings().height);
    State* s = state_.get();
    hook_ =
        Engine::instance().addFrameHook(FramePhase::AfterFrame, hook_order::kCapture, [s] { s->capture(); });
}

CameraCapture::~CameraCapture() {
    release();
}

void CameraCapture::release() {
    if (!state_) return;
    state_->released = true;
    hook_.remove();
    // The target goes with this input; the recorder may go on, and must not read it after.
    state_->recorder->releasePixels();
}

bool CameraCapture::released() const {
    return state_->released;
}

void CameraCapture::captureFrame() {
    state_->capture();
}

int64_t CameraCapture::framesCommitted() const {
    return state_->committed;
}

int64_t CameraCapture::framesRefused() const {
    return state_->refused;
}

}  // namespace qelt
