// SVG loading: a sprite file parsed by librsvg, then drawn at a size derived from its own.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "platform/engine/Log.h"
#include "platform/render/SvgImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qelt::Log::setEcho(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = qelt::fuzz::writeInput(data, size, "input.svg");
    if (auto svg = qelt::SvgImage::load(path)) {
        // The app draws a sprite at its on-screen size; a small one keeps each run short.
        auto side = [](float s) { return s >= 1 && s <= 256 ? int(s) : 256; };
        svg->render(side(svg->width()), side(svg->height()));
    }
    qelt::Log::clear();
    return 0;
}
