#pragma once
// A recorder's camera input: once per frame, after the scene has rendered, draws the listed
// cameras into an offscreen picture of the recorder's size, stamps it with the recording clock
// and commits it. Overlay canvases and the GUI are never in it. Releasing (or destroying) stops it.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Camera;
class Mp4Recorder;
class RecordingClock;

class CameraCapture {
  public:
    CameraCapture(std::shared_ptr<Mp4Recorder> recorder, std::shared_ptr<const RecordingClock> clock,
                  const std::vector<Camera*>& cameras);
    ~CameraCapture();
    CameraCapture(const CameraCapture&) = delete;
    CameraCapture& operator=(const CameraCapture&) = delete;

    // Stops capturing; no frame is committed after it returns. Calling it again does nothing.
    void release();
    bool released() const;
    // Renders and commits one frame now (the engine's end-of-frame hook calls this).
    void captureFrame();
    // Frames the recorder took, and frames it refused (same slot, or dropped by a full queue).
    int64_t framesCommitted() const;
    int64_t framesRefused() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
    FrameHook hook_;
};

}  // namespace qelt
