#include "platform/audio/SpectrumAnalyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace qelt {
namespace {

// FFTW's planner keeps global state: every plan made or destroyed anywhere in the process goes
// through this one lock.
std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
struct PlanDestroy {
    void operator()(fftwf_plan_s* p) const {
        std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(p);
    }
};

}  // namespace

struct SpectrumAnalyzer::Plan {
    int bins = 0;
    std::unique_ptr<float, FftwFree> in;
    std::unique_ptr<fftwf_complex, FftwFree> out;
    std::unique_ptr<fftwf_plan_s, PlanDestroy> plan;
    std::vector<float> blackmanHarris;
    float rectScale = 0;
    float bhScale = 0;
    // The buffers belong to the plan, so two callers asking for the same N take turns.
    std::mutex mutex;

    explicit Plan(int n) : bins(n) {
        int size = 2 * n;
        in.reset(static_cast<float*>(fftwf_malloc(sizeof(float) * size)));
        out.reset(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n + 1))));
        {
            std::lock_guard lock(plannerMutex());
            // Estimated, not measured: measuring the sizes in use took 0.2 s of every start (an export's
            // included) and bought nothing measurable at these power-of-two sizes (bench/audio), and
            // a plan picked by timing could differ from run to run.
            plan.reset(fftwf_plan_dft_r2c_1d(size, in.get(), out.get(), FFTW_ESTIMATE));
        }
        // Periodic 4-term Blackman-Harris: the form whose DFT leakage figures are quoted.
        blackmanHarris.resize(size);
        double sum = 0;
        for (int i = 0; i < size; ++i) {
            double x = 2.0 * std::numbers::pi * i / size;
            double w =
                0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
            blackmanHarris[i] = float(w);
            sum += w;
        }
        rectScale = float(2.0 / size);
        bhScale = float(2.0 / sum);
    }
};

SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

bool SpectrumAnalyzer::validBins(int bins) {
    return bins >= kMinBins && bins <= kMaxBins && std::has_single_bit(unsigned(bins));
}

SpectrumAnalyzer::Plan& SpectrumAnalyzer::plan(int bins) {
    int index = std::countr_zero(unsigned(bins)) - std::countr_zero(unsigned(kMinBins));
    std::lock_guard lock(cacheMutex_);
    if (!plans_[index]) plans_[index] = std::make_unique<Plan>(bins);
    return *plans_[index];
}

bool SpectrumAnalyzer::analyze(const SampleRing& ring, int channel, int bins, FftWindow window, float* out) {
    if (!validBins(bins) || channel < 0 || channel > 1) {
        for (int i = 0; i < bins; ++i) out[i] = 0.0f;
        return false;
    }
    Plan& p = plan(bins);
    std::lock_guard lock(p.mutex);
    float* in = p.in.get();
    float scale = p.rectScale;
    if (window == FftWindow::BlackmanHarris) {
        ring.readWindowed(channel, 2 * bins, p.blackmanHarris.data(), in);
        scale = p.bhScale;
    } else {
        ring.read(channel, 2 * bins, in);
    }
    transform(p, scale, out);
    return true;
}

bool SpectrumAnalyzer::analyzeBlock(const float* samples, int bins, float scale, float* out) {
    if (!validBins(bins)) {
        for (int i = 0; i < bins; ++i) out[i] = 0.0f;
        return false;
    }
    Plan& p = plan(bins);
    std::lock_guard lock(p.mutex);
    std::copy(samples, samples + 2 * bins, p.in.get());
    transform(p, scale, out);
    return true;
}

void SpectrumAnalyzer::transform(Plan& p, float scale, float* out) {
    fftwf_execute(p.plan.get());
    const fftwf_complex* x = p.out.get();
    for (int k = 0; k < p.bins; ++k) out[k] = std::sqrt(x[k][0] * x[k][0] + x[k][1] * x[k][1]) * scale;
}

}  // namespace qelt
