#pragma once
// Draws a display list into a render target on the CPU (Cairo for compositing, Pango for text).
// The frame is cut into bands of rows drawn on a small persistent thread pool. The bands are cut from
// the display list alone (rows where many particle pixels are drawn get thinner bands), never from the
// thread count or timing, so the pixels are the same whatever the thread count. Steady-state frames
// allocate nothing: buffers and caches are kept.
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/BandPool.h"
#include "platform/render/CameraView.h"
#include "platform/render/DisplayList.h"
#include "platform/render/RenderTarget.h"

namespace qelt {

class Rasterizer {
  public:
    // The usual band; one where much is drawn is cut into halves or quarters.
    static constexpr int kBandRows = 64;

    // threads <= 0: every hardware thread.
    explicit Rasterizer(int threads = 0);
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // 1, 2, ...; <= 0 for every hardware thread.
    void setThreadCount(int threads);
    int threadCount() const;
    // The worker threads the bands are drawn on, free for other work between frames' drawing.
    BandPool& workers();

    // Draw every item for one camera; world items go through its perspective projection (its pixel size is
    // taken from the target). Clears with the camera's clear colour first when `clear` is set.
    void render(const DisplayList& list, const CameraView& camera, RenderTarget& target, bool clear = true);
    // Draw the screen-space items only (pixels, origin bottom-left); clears first when a colour is given.
    void renderScreen(const DisplayList& list, RenderTarget& target,
                      std::optional<Color> clear = std::nullopt);

    // Runs `chain` over what the target holds now (a camera's whole-frame looks).
    void filterTarget(RenderTarget& target, FilterChain chain);

    // Cached text masks and tinted pictures not used for this many frames are dropped (default 60).
    void setCacheFrames(int frames);
    // Number of cached text masks (for tests of the caches).
    size_t cachedTextCount() const;
    // The first row of each band of the last frame drawn, top down (for tests of the cut).
    std::vector<int> lastBandRows() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelt
