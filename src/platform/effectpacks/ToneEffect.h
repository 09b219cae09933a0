#pragma once
// Tones the picture: black and white (with a gentle contrast curve), sepia or negative, blended with
// the original by toneLevel.
//   { "type": "ToneEffect", "toneMode": "Grayscale" | "Sepia" | "Negative", "toneLevel": 1 }
#include <array>
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/render/PixelFilter.h"
#include "platform/ui/UiFields.h"

namespace qelt {

enum class ToneMode { Grayscale, Sepia, Negative };
template <>
struct EnumNames<ToneMode> {
    static constexpr std::array<std::pair<const char*, ToneMode>, 3> values{
        {{"Grayscale", ToneMode::Grayscale}, {"Sepia", ToneMode::Sepia}, {"Negative", ToneMode::Negative}}};
};

class ToneEffect : public Component, public PixelFilter {
  public:
    ToneMode toneMode = ToneMode::Grayscale;
    float toneLevel = 1;  // 0..1

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    // Toned colour of an opaque pixel by its luma.
    std::array<uint32_t, 256> toned_{};
    uint32_t level_ = 256;
};

}  // namespace qelt
