#pragma once
// The spectra of one frame, computed once and shared by every component that asks for the same
// read-out in that frame (the listener's mix or one voice, a bin count, a window; channel 0). Any
// number of components on the same read-out cost one FFT a frame.
// A frame is the engine's frame while an output device clocks the mixer, and the mixer's position
// on the fixed-step clock (where the audio moves only between frames), so a read between frames after
// advance() is never stale. Main thread only; a span stays valid until the next frame's first read of
// the same read-out.
#include <span>

#include "platform/audio/SpectrumAnalyzer.h"

namespace qelt {

class AudioVoice;

class SharedReadouts {
  public:
    // `bins` magnitudes of everything audible (zeros for a count the analyzer refuses; empty below 1).
    static std::span<const float> audible(int bins, FftWindow window);
    // `bins` magnitudes of one voice alone.
    static std::span<const float> voice(const AudioVoice& voice, int bins, FftWindow window);
    // FFTs computed since start (for tests and benchmarks).
    static unsigned long long computed();
};

}  // namespace qelt
