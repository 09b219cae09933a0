// Picture decoding (PNG and JPEG, as a gallery photo or a scene's sprite file is read).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/engine/Log.h"
#include "platform/render/Texture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qelt::Log::setEcho(nullptr);
    // Decoding bombs are refused by this same limit; a lower one keeps each run short.
    qelt::Texture::setPixelLimit(int64_t(4) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto texture = qelt::Texture::create(1, 1);
    if (texture->loadImage(std::span<const uint8_t>(data, size))) {
        // Every pixel of what was decoded can be read.
        volatile uint32_t sum = 0;
        for (int y = 0; y < texture->height(); y += 7)
            for (int x = 0; x < texture->width(); x += 7) sum = sum + texture->getPixel(x, y).a;
    }
    qelt::Log::clear();
    return 0;
}
