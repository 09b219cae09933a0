/*
 * Takes the raw image's texture at start, rewrites its pixels in place and then writes them out as
 * a PNG. LoadImage has to run first, because ConvertToGrayscale works on the pointer it stored and
 * throws when that is null.
 */
#include "shell/Image2Grayscale.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "platform/engine/Application.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"

namespace qelt {

QELT_COMPONENT(Image2Grayscale, t) {
    t.field("MainImg", &Image2Grayscale::MainImg);
    t.op("LoadImage", &Image2Grayscale::LoadImage);
    t.op("ConvertToGrayscale", &Image2Grayscale::ConvertToGrayscale);
}

void Image2Grayscale::onStart() {
    LoadImage();
    ConvertToGrayscale();
}

void Image2Grayscale::LoadImage() {
    graph = MainImg->texture;
}

void Image2Grayscale::ConvertToGrayscale() {
    if (!graph) throw std::runtime_error("the raw image holds no 2D texture");
    std::vector<Color32> pixels = graph->getPixels32();
    const int width = graph->width(), height = graph->height();
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            // Pixels lie row by row: at width 4, x = 1 and y = 2 give index 9.
            Color32& p = pixels[size_t(x) + size_t(y) * width];
            // The weights add up to 1, so the rounded result fits a byte; pure red gives 0.2126 *
            // 255 = 54.2, stored as 54.
            const float L = 0.2126f * p.r / 255 + 0.7152f * p.g / 255 + 0.0722f * p.b / 255;
            const auto grey = static_cast<uint8_t>(std::lround(L * 255));
            p = {grey, grey, grey, 255};
        }
    // Written as the mipmaps stand; the renderer notices they are stale and makes its own.
    graph->setPixels32(pixels);
    const std::vector<uint8_t> png = graph->encodeToPng();
    const std::string file = Application::dataPath() + "ImageSaveTest.png";
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // A file that could not be opened is caught here too, as the stream stays failed; the texture
    // is already grey by then.
    if (!out) throw std::runtime_error("cannot write the grey picture to " + file);
}

}  // namespace qelt
