#include "visuals/LoudnessReactor.h"

#include <algorithm>
#include <cmath>

namespace qelt {

void LoudnessReactor::onStart() {
    samples.assign(size_t(std::max(0, qSamples)), 0.0f);
}

void LoudnessReactor::GetVolume() {
    readout_.taggedPlayerSamples(samples);
    // A count beyond the buffer measures the buffer: the count was fixed when the buffer was made.
    const int n = std::min(qSamples, int(samples.size()));
    if (n < 1) return;
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += samples[size_t(i)] * samples[size_t(i)];
    rmsValue = std::sqrt(sum / float(n));
    dbValue = std::max(20 * std::log10(rmsValue / refValue), -160.0f);
}

float LoudnessReactor::remapSpeed(float s) {
    if (s == 0) s = 1;
    if (s == 1 || s == 2 || s == 3) s = 2;
    if (s == 4 || s == 5 || s == 6) s = 3;
    if (s == 7 || s == 8 || s == 9) s = 7;
    if (s >= 10 && s <= 15 && s == std::floor(s)) s = 10;
    return s;
}

}  // namespace qelt
