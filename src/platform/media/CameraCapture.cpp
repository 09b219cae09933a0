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
    // Drawn into by turns: the recorder converts the last frame taken from one while the next is
    // drawn into the other, and the next commit waits for that conversion before it takes a frame.
    RenderTarget targets[2];
    int drawing = 0;
    bool released = false;
    int64_t committed = 0;
    int64_t refused = 0;

    void capture() {
        if (released || recorder->finished() || recorder->failed()) return;
        live.clear();
        for (auto& c : cameras)
            if (Camera* cam = c.get(); cam && cam->isActiveAndEnabled()) live.push_back(cam);
        RenderTarget& target = targets[drawing];
        SceneRenderer::shared().renderCameras(std::span<Camera* const>(live.data(), live.size()), target);
        if (recorder->commitFrameInBackground(target.pixels(), target.stride(), clock->nowNs())) {
            ++committed;
            drawing = 1 - drawing;
        } else {
            // Not taken: the recorder holds nothing of this target, which is drawn into again.
            ++refused;
        }
    }
};

CameraCapture::CameraCapture(std::shared_ptr<Mp4Recorder> recorder,
                             std::shared_ptr<const RecordingClock> clock, const std::vector<Camera*>& cameras)
    : state_(std::make_shared<State>()) {
    state_->recorder = std::move(recorder);
    state_->clock = std::move(clock);
    for (Camera* c : cameras) state_->cameras.emplace_back(c);
    state_->live.reserve(cameras.size());
    for (RenderTarget& t : state_->targets)
        t.resize(state_->recorder->settings().width, state_->recorder->settings().height);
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
    // The targets go with this input; the recorder may go on, and must not read them after.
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
